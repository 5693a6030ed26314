// Portable interface, implemented in os/linux and os/win32. Advice on large buffers.
#pragma once

#include <cstddef>
#include <vector>

namespace os {

// Asks the system to back the range with huge pages where it can. Touching a picture-sized
// buffer page by page costs more than decoding into it; huge pages cut the faults 512-fold.
// Only advice: nothing changes when the system declines or has no such thing.
void PreferHugePages(void* data, std::size_t bytes);

// Makes `buffer` hold `count` copies of `value`, backed by huge pages when it is large.
template <class T>
void AssignLarge(std::vector<T>& buffer, std::size_t count, const T& value) {
  std::vector<T> fresh;
  fresh.reserve(count);  // allocates without touching, so the advice comes before the first fault
  PreferHugePages(fresh.data(), count * sizeof(T));
  fresh.assign(count, value);
  buffer.swap(fresh);
}

}  // namespace os
