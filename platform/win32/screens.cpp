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

namespace {

// A function of a system library that older Windows lacks, looked up by name. The library comes
// from the system folder only: one of its name beside the program is never loaded.
template <typename Function>
Function SystemFunction(const wchar_t* library, const char* name) {
  HMODULE module = GetModuleHandleW(library);
  if (!module) module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!module) return nullptr;
  // GetProcAddress's result is a generic function pointer; the one named has this type.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace

double PixelsPerInch() {
  constexpr int EffectiveDpi = 0;  // MDT_EFFECTIVE_DPI: what the user's scaling setting makes of it
  using GetDpiForMonitorType = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  if (const auto getDpiForMonitor = SystemFunction<GetDpiForMonitorType>(L"shcore.dll", "GetDpiForMonitor")) {
    UINT x = 0, y = 0;
    const HMONITOR primary = MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
    if (SUCCEEDED(getDpiForMonitor(primary, EffectiveDpi, &x, &y)) && x > 0) return x;
  }
  using GetDpiForSystemType = UINT(WINAPI*)();
  if (const auto getDpiForSystem = SystemFunction<GetDpiForSystemType>(L"user32.dll", "GetDpiForSystem"))
    if (const UINT dpi = getDpiForSystem()) return dpi;
  double dpi = 96;
  if (HDC screen = GetDC(nullptr)) {
    if (const int x = GetDeviceCaps(screen, LOGPIXELSX); x > 0) dpi = x;
    ReleaseDC(nullptr, screen);
  }
  return dpi;
}

}  // namespace platform::win32
