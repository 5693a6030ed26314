// Fuzzer: any bytes as a text file read line by line. Lines never hold a line feed or a carriage
// return, the reads end, and together they never hold more bytes than the file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "os/file.h"
#include "files/line_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = memfd_create("line_reader_fuzz", MFD_CLOEXEC);
  if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size) || lseek(fd, 0, SEEK_SET) != 0) std::abort();
  files::InputFile in{os::File(fd)};
  std::size_t total = 0, reads = 0;
  while (!in.Eof()) {
    std::string line = "stale";
    files::ReadLine(in, line);
    if (line.find_first_of("\r\n") != std::string::npos) std::abort();
    total += line.size();
    // Every read but the last consumes at least its line feed.
    if (++reads > size + 1 || total > size) std::abort();
  }
  return 0;
}
