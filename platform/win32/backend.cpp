// Windows only. The window system's side of the application: the window class, the primary
// monitor, form windows and flushing GDI.
#include "platform/backend.h"

#include <windows.h>

#include "platform/win32/form_window.h"

namespace platform::backend {

// There is always a desktop to show windows on; only the window class can be refused.
bool Connect(std::string& error) {
  if (win32::FormWindow::RegisterWindowClass()) return true;
  error = "Cannot register the window class";
  return false;
}

std::unique_ptr<FormWindow> CreateFormWindow(TForm& form) { return std::make_unique<win32::FormWindow>(form); }

TRect PrimaryScreenBounds() {
  // The primary monitor is the one holding the desktop's origin; rcMonitor is its full area,
  // the taskbar not subtracted.
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  const HMONITOR primary = MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
  // GetMonitorInfoW: zero on failure; the primary screen's size is then the system metric's.
  if (!GetMonitorInfoW(primary, &info))
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  const RECT& r = info.rcMonitor;
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// GDI batches drawing calls per thread; GdiFlush sends them before the process ends.
void Flush() { GdiFlush(); }

}  // namespace platform::backend
