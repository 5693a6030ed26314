// Linux only. Transparent huge pages for large buffers.
#include "os/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace os {

void PreferHugePages(void* data, std::size_t bytes) {
  constexpr std::uintptr_t HugePage = 2u << 20;
  if (bytes < 2 * HugePage) return;
  // madvise wants page-aligned ranges; only whole huge pages inside the buffer can be huge.
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + HugePage - 1) & ~(HugePage - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(HugePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace os
