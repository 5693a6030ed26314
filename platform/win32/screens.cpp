// Windows only. The primary monitor through the monitor API.
#include "platform/win32/screens.h"

#include <windows.h>

namespace platform::win32 {

TRect PrimaryScreenBounds() {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  const HMONITOR primary = MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
  // GetMonitorInfoW: zero on failure; the primary screen's size is then the system metric's.
  if (!GetMonitorInfoW(primary, &info))
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  // rcMonitor is the monitor's full area, rcWork the part the taskbar leaves.
  const RECT& r = info.rcMonitor;
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

}  // namespace platform::win32
