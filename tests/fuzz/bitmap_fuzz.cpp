// Fuzzer: any bytes as a bitmap file, loaded the way the program loads its picture: from a file,
// with the rows of an uncompressed picture fetched lazily, here in an order the bytes choose.
// Either a picture whose rows all read back, or one of the loader's own exceptions; never a crash,
// a hang or an allocation beyond what the bytes allow.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/sysutils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = memfd_create("picture.bmp", MFD_CLOEXEC);
  if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  platform::TBitmap bitmap;
  try {
    bitmap.LoadFromFile("/proc/self/fd/" + std::to_string(fd));
  } catch (const platform::Exception&) {
    close(fd);
    return 0;
  }
  // Strips of rows in an order taken from the bytes, as painting asks for them after exposures.
  std::uint32_t state = 2166136261u;
  for (std::size_t i = 0; i < size && i < 64; ++i) state = (state ^ data[i]) * 16777619u;
  for (int strip = 0; strip < 8 && bitmap.Height() > 0; ++strip) {
    state = state * 1103515245u + 12345u;
    const int top = static_cast<int>(state % static_cast<std::uint32_t>(bitmap.Height()));
    const int count = 1 + static_cast<int>((state >> 16) % static_cast<std::uint32_t>(bitmap.Height() - top));
    if (bitmap.Rows(top, count) == nullptr) std::abort();
  }
  if (static_cast<std::size_t>(bitmap.Width()) * bitmap.Height() != bitmap.Pixels().size()) std::abort();
  close(fd);
  return 0;
}
