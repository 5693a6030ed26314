// Portable only, over os/. InputFile and ReadLine: the one rule by which text files are read line
// by line. Carriage returns are dropped, byte 26 or a read error ends the data; a reader may be
// told how far to read at most, and a line how much of it to keep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "os/file.h"

namespace files {

constexpr std::uint64_t Unbounded = std::numeric_limits<std::uint64_t>::max();

// Reads a file front to back in chunks, only as far as the lines asked for need, and never past
// its read bound: the bound counts as the end of the data, so a device or an endless line costs
// no more than that many bytes.
class InputFile {
 public:
  explicit InputFile(const std::string& name, std::uint64_t readBound = Unbounded);
  // Takes over a file already opened for reading; an invalid file counts as a failed open.
  explicit InputFile(os::File file, std::uint64_t readBound = Unbounded);

  // Set once a read has met the end of the data; never set when the open failed.
  bool Eof() const { return eof_; }
  bool OpenFailed() const { return !file_; }

  // See ReadLine below.
  void ReadLineInto(std::string& value, std::uint64_t lineBound = Unbounded);

 private:
  // Whether unread bytes are buffered after the call.
  bool Fill();
  // Takes the buffered bytes up to `end` into value, without carriage returns, while the line
  // has room; what lies past its bound is dropped.
  void Take(std::size_t end, std::string& value, std::uint64_t& room);

  static constexpr std::size_t ChunkSize = 4096;
  os::File file_;
  std::uint64_t unread_;  // bytes the read bound still allows
  char buffer_[ChunkSize];
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool dataEnded_ = false;
  bool eof_ = false;
};

// Replaces value with the bytes up to the next line feed, which is consumed and not stored.
// Meeting the end of the data sets Eof(): with a last line that has no line feed, and with a read
// that finds nothing left (value then becomes empty). After a failed open, value keeps what it
// held. Of a line longer than lineBound bytes (counted as they are in the file, carriage returns
// included), value keeps the first lineBound; the rest is read up to its line feed and dropped,
// so the next read starts at the next line.
inline void ReadLine(InputFile& in, std::string& value, std::uint64_t lineBound = Unbounded) {
  in.ReadLineInto(value, lineBound);
}

}  // namespace files
