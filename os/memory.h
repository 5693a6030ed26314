// Portable interface, implemented in os/linux and os/win32. Advice on large buffers.
#pragma once

#include <cstddef>
#include <vector>

namespace os {

// Asks the system to back the whole pages of the range with memory now, in one call, where it
// can: a fresh picture-sized buffer taken page by page costs a fault for every 4 KiB, which is
// more than decoding into it. Only advice: nothing changes when the system declines. (Huge pages
// would cut the faults further, but asking for them lets the kernel stop to compact memory,
// which made one start in twenty take three times as long.)
void PrepareForWriting(void* data, std::size_t bytes);

// Makes `buffer` hold `count` copies of `value`, its memory taken in one call when it is large.
template <class T>
void AssignLarge(std::vector<T>& buffer, std::size_t count, const T& value) {
  std::vector<T> fresh;
  fresh.reserve(count);  // allocates without touching, so the memory is taken before the first write
  PrepareForWriting(fresh.data(), count * sizeof(T));
  fresh.assign(count, value);
  buffer.swap(fresh);
}

}  // namespace os
