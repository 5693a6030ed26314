// Windows only. Waiting for objects with WaitForMultipleObjects.
#include "os/wait.h"

#include <windows.h>

#include <algorithm>

namespace os {

std::optional<std::vector<std::intptr_t>> WaitForHandles(const std::vector<std::intptr_t>& handles,
                                                         std::optional<std::chrono::milliseconds> timeout) {
  std::vector<HANDLE> objects;
  for (const std::intptr_t handle : handles) objects.push_back(reinterpret_cast<HANDLE>(handle));
  if (objects.size() > MAXIMUM_WAIT_OBJECTS) objects.resize(MAXIMUM_WAIT_OBJECTS);
  const DWORD milliseconds =
      timeout ? static_cast<DWORD>(std::clamp<long long>(timeout->count(), 0, INFINITE - 1)) : INFINITE;
  // WaitForMultipleObjects: no object at all is an error, so a plain sleep stands in for it.
  if (objects.empty()) {
    if (!timeout) return std::nullopt;
    Sleep(milliseconds);
    return std::vector<std::intptr_t>{};
  }
  const DWORD woke = WaitForMultipleObjects(static_cast<DWORD>(objects.size()), objects.data(), FALSE, milliseconds);
  if (woke == WAIT_TIMEOUT) return std::vector<std::intptr_t>{};
  if (woke >= WAIT_OBJECT_0 && woke < WAIT_OBJECT_0 + objects.size())
    return std::vector<std::intptr_t>{handles[woke - WAIT_OBJECT_0]};
  return std::nullopt;
}

}  // namespace os
