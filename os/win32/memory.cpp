// Windows only. No advice on large buffers: Windows gives large pages only to memory allocated
// with them (VirtualAlloc with MEM_LARGE_PAGES, which needs the lock-pages privilege).
#include "os/memory.h"

namespace os {

// Memory already allocated cannot be moved to large pages, so there is nothing to ask.
void PreferHugePages(void*, std::size_t) {}

}  // namespace os
