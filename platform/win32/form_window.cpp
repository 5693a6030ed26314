// Windows only. Creating, placing and showing a form's window, and its window procedure.
#include "platform/win32/form_window.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/caption_text.h"
#include "platform/form.h"
#include "platform/sysutils.h"
#include "platform/win32/callback_errors.h"
#include "platform/win32/form_paint.h"
#include "platform/win32/runs_on_wine.h"
#include "platform/win32/wide_text.h"

namespace platform::win32 {
namespace {

// Another program's window is raised by that program's thread, and the request waits until it has
// been (Wine's asynchronous form of it does nothing): on a thread of its own, a program that
// answers no messages keeps only that thread waiting, not the splash.
struct Raise {
  HWND Program;
  HWND Ours;
};

DWORD WINAPI RaiseOver(void* raise) {
  const Raise what = *static_cast<Raise*>(raise);
  delete static_cast<Raise*>(raise);
  // Wine passes a raise on to the window manager only when the window comes to the top of its own
  // order: first beneath ours there, which Wine does not pass on, then to the top.
  constexpr UINT OnlyTheOrder = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
  SetWindowPos(what.Program, what.Ours, 0, 0, 0, 0, OnlyTheOrder);
  SetWindowPos(what.Program, HWND_TOP, 0, 0, 0, 0, OnlyTheOrder);
  return 0;
}

void RaiseOnItsOwnThread(HWND program, HWND ours) {
  auto* raise = new Raise{program, ours};
  const HANDLE thread = CreateThread(nullptr, 0, RaiseOver, raise, 0, nullptr);
  if (thread)
    CloseHandle(thread);
  else
    RaiseOver(raise);
}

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
  // WS_EX_APPWINDOW: a taskbar entry even though the window is a popup (WS_EX_NOACTIVATE alone
  // would take it away). WS_EX_NOACTIVATE: neither showing it nor a click on it takes the
  // keyboard from the window the user is typing in. The window procedure learns which object it
  // serves from the creation parameter, before any other message.
  const DWORD extendedStyle =
      WS_EX_APPWINDOW | WS_EX_NOACTIVATE | (form_.FormStyle == fsStayOnTop ? WS_EX_TOPMOST : 0);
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

void FormWindow::LookForProgramWindows() {
  // Stepping aside only restacks; no window is created or destroyed meanwhile.
  for (FormWindow* window : Windows()) {
    if (!window->programWindows_ || !IsWindowVisible(window->hwnd_)) continue;
    window->programWindows_->Poll();
    const auto now = std::chrono::steady_clock::now();
    auto& raises = window->raises_;
    for (auto raise = raises.begin(); raise != raises.end();) {
      if (now < raise->Due) {
        ++raise;
        continue;
      }
      RaiseOnItsOwnThread(raise->Program, window->hwnd_);
      raise = raises.erase(raise);
    }
  }
}

DWORD FormWindow::MillisecondsToNextRaise() {
  std::optional<std::chrono::steady_clock::time_point> next;
  for (const FormWindow* window : Windows())
    for (const PendingRaise& raise : window->raises_)
      if (!next || raise.Due < *next) next = raise.Due;
  if (!next) return INFINITE;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - std::chrono::steady_clock::now());
  return left.count() <= 0 ? 0 : static_cast<DWORD>(left.count());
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
  // Without activating it; UpdateWindow paints it at once rather than after every other message
  // waiting.
  ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
  UpdateWindow(hwnd_);
  RethrowCallbackError();
  // What the program showed before there was a window to step aside.
  if (programWindows_) programWindows_->ReportVisible();
}

void FormWindow::StepAsideFor(os::ProcessId program) {
  if (programWindows_ || form_.FormStyle != fsStayOnTop) return;
  programWindows_ = std::make_unique<ProgramWindows>(program, [this](HWND window) { StepBeneath(window); });
}

void FormWindow::StepBeneath(HWND window) {
  RECT theirs, overlap;
  const RECT ours{bounds_.Left, bounds_.Top, bounds_.Left + bounds_.Width, bounds_.Top + bounds_.Height};
  if (!IsWindowVisible(hwnd_) || !GetWindowRect(window, &theirs) || !IntersectRect(&overlap, &ours, &theirs)) return;
  // Out of the top-most band first: a window there stays above every other, the program's too.
  constexpr UINT OnlyTheOrder = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
  SetWindowPos(hwnd_, HWND_NOTOPMOST, 0, 0, 0, 0, OnlyTheOrder);
  if (!RunsOnWine()) {
    // Then directly beneath the program's window. Neither moves, sizes or activates ours.
    SetWindowPos(hwnd_, window, 0, 0, 0, 0, OnlyTheOrder);
    return;
  }
  // Under Wine the X window manager does the stacking, and Wine asks it only to raise a window
  // that comes to the top of Wine's own order, never to put one beneath another. Leaving the layer
  // above, ours comes to the top of the normal one, on X and in Wine's order; the program's window
  // is raised over it a moment later, and again twice, as the window manager may still restack
  // ours for its change of layer after the first.
  SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, OnlyTheOrder);
  const auto now = std::chrono::steady_clock::now();
  for (const auto after : RaiseDelays) raises_.push_back({window, now + after});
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
    PaintForm(form_, dc, {r.left, r.top, r.right - r.left, r.bottom - r.top}, !painted_);
    painted_ = true;
  } catch (...) {
    EndPaint(hwnd_, &paint);
    throw;
  }
  EndPaint(hwnd_, &paint);
}

}  // namespace platform::win32
