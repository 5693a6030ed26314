// Portable only. InputFile and ReadLine: the one rule by which text files are read line by line.
// A read error is treated as the end of the data so a half-read file still yields its lines.
#include "files/line_reader.h"

#include <cerrno>
#include <utility>
#include <unistd.h>

#include "files/file_access.h"

namespace files {
namespace {

constexpr char CarriageReturn = '\r';
constexpr char LineFeed = '\n';
constexpr char EndOfData = 26;

}  // namespace

InputFile::InputFile(const std::string& name) : InputFile(OpenForInput(name)) {}

InputFile::InputFile(FileHandle file) : file_(std::move(file)) {}

bool InputFile::Fill() {
  if (pos_ < len_) return true;
  if (dataEnded_) return false;
  ssize_t got;
  do {
    got = read(file_.Get(), buffer_, ChunkSize);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    dataEnded_ = true;
    return false;
  }
  pos_ = 0;
  len_ = static_cast<std::size_t>(got);
  return true;
}

void ReadLine(InputFile& in, std::string& value) {
  if (in.OpenFailed()) return;
  value.clear();
  while (in.Fill()) {
    while (in.pos_ < in.len_) {
      const char c = in.buffer_[in.pos_++];
      if (c == LineFeed) return;
      if (c == EndOfData) {
        in.dataEnded_ = true;
        in.pos_ = in.len_;
        break;
      }
      if (c != CarriageReturn) value.push_back(c);
    }
  }
  in.eof_ = true;
}

}  // namespace files
