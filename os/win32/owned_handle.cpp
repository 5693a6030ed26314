// Windows only. What an owner gives back is a kernel object's handle.
#include "os/owned_handle.h"

#include <windows.h>

namespace os {

void CloseNative(std::intptr_t native) { CloseHandle(reinterpret_cast<HANDLE>(native)); }

}  // namespace os
