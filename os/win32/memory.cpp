// Windows only. No advice on large buffers: Windows takes memory on first touch, and has no call
// that takes a committed range's pages ahead of it.
#include "os/memory.h"

namespace os {

void PrepareForWriting(void*, std::size_t) {}

}  // namespace os
