// Windows only. Wine's ntdll names itself; Windows' has no such export.
#include "platform/win32/runs_on_wine.h"

#include <windows.h>

namespace platform::win32 {

bool RunsOnWine() {
  static const bool wine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
  return wine;
}

}  // namespace platform::win32
