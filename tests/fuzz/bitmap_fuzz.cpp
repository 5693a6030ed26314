// Fuzzer: any bytes as a bitmap file. Either a picture whose size matches its pixels, or one of
// the loader's own exceptions; never a crash, a hang or an allocation beyond what the bytes allow.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/bitmap.h"
#include "platform/sysutils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::TBitmap bitmap;
  try {
    bitmap.LoadFromBytes(std::vector<std::uint8_t>(data, data + size));
  } catch (const platform::Exception&) {
    return 0;
  }
  if (static_cast<std::size_t>(bitmap.Width()) * bitmap.Height() != bitmap.Pixels().size()) std::abort();
  return 0;
}
