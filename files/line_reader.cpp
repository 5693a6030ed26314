// Portable only, over os/. InputFile and ReadLine: the one rule by which text files are read line
// by line. A read error is treated as the end of the data so a half-read file still yields its
// lines.
#include "files/line_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "os/file.h"

namespace files {
namespace {

constexpr char CarriageReturn = '\r';
constexpr char LineFeed = '\n';
constexpr char EndOfData = 26;

}  // namespace

InputFile::InputFile(const std::string& name, std::uint64_t readBound)
    : InputFile(os::OpenForReading(name), readBound) {}

InputFile::InputFile(os::File file, std::uint64_t readBound) : file_(std::move(file)), unread_(readBound) {}

bool InputFile::Fill() {
  if (pos_ < len_) return true;
  if (dataEnded_) return false;
  const std::ptrdiff_t got =
      unread_ == 0 ? 0 : file_.Read(buffer_, static_cast<std::size_t>(std::min<std::uint64_t>(ChunkSize, unread_)));
  if (got <= 0) {
    dataEnded_ = true;
    return false;
  }
  unread_ -= static_cast<std::uint64_t>(got);
  pos_ = 0;
  len_ = static_cast<std::size_t>(got);
  return true;
}

void InputFile::Take(std::size_t end, std::string& value, std::uint64_t& room) {
  // Whole runs between carriage returns at a time: a long line costs a few scans of each chunk,
  // not a step per byte.
  const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(end - pos_, room));
  room -= kept;
  const char* at = buffer_ + pos_;
  const char* const stop = at + kept;
  while (at < stop) {
    const void* cr = std::memchr(at, CarriageReturn, static_cast<std::size_t>(stop - at));
    const char* runEnd = cr != nullptr ? static_cast<const char*>(cr) : stop;
    value.append(at, static_cast<std::size_t>(runEnd - at));
    at = runEnd + (cr != nullptr ? 1 : 0);
  }
  pos_ = end;
}

void InputFile::ReadLineInto(std::string& value, std::uint64_t lineBound) {
  if (OpenFailed()) return;
  value.clear();
  std::uint64_t room = lineBound;
  while (Fill()) {
    const char* const chunk = buffer_ + pos_;
    const std::size_t rest = len_ - pos_;
    const void* lf = std::memchr(chunk, LineFeed, rest);
    const std::size_t lineEnd = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - buffer_) : len_;
    const void* sub = std::memchr(chunk, EndOfData, lineEnd - pos_);
    if (sub != nullptr) {
      Take(static_cast<std::size_t>(static_cast<const char*>(sub) - buffer_), value, room);
      dataEnded_ = true;
      pos_ = len_;
      break;
    }
    Take(lineEnd, value, room);
    if (lf != nullptr) {
      ++pos_;  // the line feed: consumed, not stored
      return;
    }
  }
  eof_ = true;
}

}  // namespace files
