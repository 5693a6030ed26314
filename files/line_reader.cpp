// Portable only, over os/. InputFile and ReadLine: the one rule by which text files are read line
// by line. A read error is treated as the end of the data so a half-read file still yields its
// lines.
#include "files/line_reader.h"

#include <utility>

#include "files/file_access.h"

namespace files {
namespace {

constexpr char CarriageReturn = '\r';
constexpr char LineFeed = '\n';
constexpr char EndOfData = 26;

}  // namespace

InputFile::InputFile(const std::string& name) : InputFile(OpenForInput(name)) {}

InputFile::InputFile(os::File file) : file_(std::move(file)) {}

bool InputFile::Fill() {
  if (pos_ < len_) return true;
  if (dataEnded_) return false;
  const std::ptrdiff_t got = file_.Read(buffer_, ChunkSize);
  if (got <= 0) {
    dataEnded_ = true;
    return false;
  }
  pos_ = 0;
  len_ = static_cast<std::size_t>(got);
  return true;
}

void InputFile::ReadLineInto(std::string& value) {
  if (OpenFailed()) return;
  value.clear();
  while (Fill()) {
    while (pos_ < len_) {
      const char c = buffer_[pos_++];
      if (c == LineFeed) return;
      if (c == EndOfData) {
        dataEnded_ = true;
        pos_ = len_;
        break;
      }
      if (c != CarriageReturn) value.push_back(c);
    }
  }
  eof_ = true;
}

}  // namespace files
