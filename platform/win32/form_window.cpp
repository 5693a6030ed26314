// Windows only. Creating, placing and showing a form's window, and its window procedure.
#include "platform/win32/form_window.h"

#include <algorithm>
#include <vector>

#include "platform/caption_text.h"
#include "platform/form.h"
#include "platform/sysutils.h"
#include "platform/win32/callback_errors.h"
#include "platform/win32/form_paint.h"
#include "platform/win32/wide_text.h"

namespace platform::win32 {
namespace {

constexpr const wchar_t* ClassName = L"LumivelForm";

std::vector<FormWindow*>& Windows() {
  static std::vector<FormWindow*> windows;
  return windows;
}

}  // namespace

bool FormWindow::RegisterWindowClass() {
  static const ATOM registered = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = FormWindow::Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // No background brush: WM_PAINT covers every pixel.
    windowClass.hbrBackground = nullptr;
    windowClass.lpszClassName = ClassName;
    // RegisterClassExW: zero on failure.
    return RegisterClassExW(&windowClass);
  }();
  return registered != 0;
}

FormWindow::FormWindow(TForm& form, const std::string& title) : form_(form) {
  const std::wstring shownTitle = ToWide(ToDisplayText(title, Accelerators::Literal).Utf8);
  // WS_EX_APPWINDOW: a taskbar entry even though the window is a popup. The window procedure
  // learns which object it serves from the creation parameter, before any other message.
  const DWORD extendedStyle = WS_EX_APPWINDOW | (form_.FormStyle == fsStayOnTop ? WS_EX_TOPMOST : 0);
  // CreateWindowExW: null on failure. Hidden and of no size until placed and shown.
  if (!CreateWindowExW(extendedStyle, ClassName, shownTitle.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr,
                       nullptr, GetModuleHandleW(nullptr), this))
    throw Exception("Cannot create the window");
  Windows().push_back(this);
}

FormWindow::~FormWindow() {
  Windows().erase(std::remove(Windows().begin(), Windows().end(), this), Windows().end());
  // Messages that destroying the window sends must not reach this object any more.
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  DestroyWindow(hwnd_);
}

void FormWindow::SettleControls() {
  // Settling only moves bounds; no window is created or destroyed meanwhile.
  for (FormWindow* window : Windows()) window->Invalidate(window->form_.SettleControls());
}

void FormWindow::Place(const TRect& bounds) {
  bounds_ = bounds;
  // SetWindowPos: with no frame, the window's rectangle is its client area.
  SetWindowPos(hwnd_, nullptr, bounds.Left, bounds.Top, std::max(0, bounds.Width), std::max(0, bounds.Height),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void FormWindow::Map() {
  // A window of no size shows nothing, yet it would take the activation and a taskbar entry,
  // and Wine would put a one-pixel window on the X screen: it stays hidden.
  if (bounds_.Empty()) return;
  // Activates the window, as a program's first window is; UpdateWindow paints it at once rather
  // than after every other message waiting.
  ShowWindow(hwnd_, SW_SHOW);
  UpdateWindow(hwnd_);
  RethrowCallbackError();
}

void FormWindow::Unmap() { ShowWindow(hwnd_, SW_HIDE); }

void FormWindow::Invalidate(const TRect& area) {
  if (area.Empty()) return;
  // InvalidateRect: without erasing; WM_PAINT comes once the queue holds nothing else.
  const RECT rect{area.Left, area.Top, area.Left + area.Width, area.Top + area.Height};
  InvalidateRect(hwnd_, &rect, FALSE);
}

LRESULT CALLBACK FormWindow::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<FormWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  // Null for the few messages before WM_NCCREATE and those after the object let go.
  auto* self = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self) {
    try {
      LRESULT result = 0;
      if (self->Handle(message, wParam, result)) return result;
    } catch (...) {
      KeepCallbackError(std::current_exception());
      return 0;
    }
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool FormWindow::Handle(UINT message, WPARAM wParam, LRESULT& result) {
  switch (message) {
    case WM_ERASEBKGND:
      result = 1;  // counts as erased: WM_PAINT covers every pixel, and an erase would flash
      return true;
    case WM_PAINT:
      Paint();
      return true;
    case WM_ACTIVATE:
      // The default handling that follows gives the window the keyboard focus.
      if (LOWORD(wParam) != WA_INACTIVE) form_.DoActivate();
      return false;
    case WM_CLOSE:
      // Alt+F4 and the taskbar's close: the form decides; it hides the window rather than
      // letting the default handling destroy it under the form.
      form_.DoClose();
      return true;
    default:
      return false;
  }
}

void FormWindow::Paint() {
  // Settling a label's size may widen what must be drawn, so it happens before BeginPaint takes
  // the region to paint.
  Invalidate(form_.SettleControls());
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(hwnd_, &paint);
  const RECT& r = paint.rcPaint;
  try {
    PaintForm(form_, dc, {r.left, r.top, r.right - r.left, r.bottom - r.top});
  } catch (...) {
    EndPaint(hwnd_, &paint);
    throw;
  }
  EndPaint(hwnd_, &paint);
}

}  // namespace platform::win32
