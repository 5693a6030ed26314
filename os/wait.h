// Portable interface, implemented in os/linux and os/win32. Waiting for handles to turn ready.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace os {

// Waits until one of `handles` is ready (a descriptor turned readable on Linux, an object
// signalled on Windows) or `timeout` has passed; without a timeout, for as long as it takes.
// Returns the ready handles, none after a timeout; nothing when the wait itself failed.
// Windows waits on at most 64 handles and reports the first ready one.
std::optional<std::vector<std::intptr_t>> WaitForHandles(const std::vector<std::intptr_t>& handles,
                                                         std::optional<std::chrono::milliseconds> timeout);

}  // namespace os
