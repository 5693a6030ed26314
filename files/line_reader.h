// Portable only, over os/. InputFile and ReadLine: the one rule by which text files are read line
// by line. Carriage returns are dropped, byte 26 or a read error ends the data, lines have no
// length limit.
#pragma once

#include <cstddef>
#include <string>

#include "os/file.h"

namespace files {

// Reads a file front to back in chunks, only as far as the lines asked for need.
class InputFile {
 public:
  explicit InputFile(const std::string& name);
  // Takes over a file already opened for reading; an invalid file counts as a failed open.
  explicit InputFile(os::File file);

  // Set once a read has met the end of the data; never set when the open failed.
  bool Eof() const { return eof_; }
  bool OpenFailed() const { return !file_; }

  // See ReadLine below.
  void ReadLineInto(std::string& value);

 private:
  // Whether unread bytes are buffered after the call.
  bool Fill();

  static constexpr std::size_t ChunkSize = 4096;
  os::File file_;
  char buffer_[ChunkSize];
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool dataEnded_ = false;
  bool eof_ = false;
};

// Replaces value with the bytes up to the next line feed, which is consumed and not stored.
// Meeting the end of the data sets Eof(): with a last line that has no line feed, and with a read
// that finds nothing left (value then becomes empty). After a failed open, value keeps what it
// held.
inline void ReadLine(InputFile& in, std::string& value) { in.ReadLineInto(value); }

}  // namespace files
