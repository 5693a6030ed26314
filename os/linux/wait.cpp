// Linux only. Waiting for descriptors with poll().
#include "os/wait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace os {

std::optional<std::vector<std::intptr_t>> WaitForHandles(const std::vector<std::intptr_t>& handles,
                                                         std::optional<std::chrono::milliseconds> timeout) {
  std::vector<pollfd> waits;
  for (const std::intptr_t handle : handles) waits.push_back({static_cast<int>(handle), POLLIN, 0});
  const int milliseconds = timeout ? static_cast<int>(std::max<long long>(0, timeout->count())) : -1;
  int ready;
  // A signal that interrupts the wait is no failure; the caller asks again.
  do {
    ready = poll(waits.data(), waits.size(), milliseconds);
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) return std::nullopt;
  std::vector<std::intptr_t> result;
  for (const pollfd& wait : waits)
    if (wait.revents != 0) result.push_back(wait.fd);
  return result;
}

}  // namespace os
