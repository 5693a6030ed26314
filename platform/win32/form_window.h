// Windows only. The window behind a TForm: a frameless popup, top-most when the form stays on
// top, with an entry on the taskbar, never activated: it handles no keys.
#pragma once

#include <windows.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/classes.h"
#include "platform/win32/program_windows.h"

namespace platform {
class TForm;
}

namespace platform::win32 {

// Always WS_POPUP: a form's bounds are its client area, and only a window without a frame has
// the same bounds as its client area.
class FormWindow : public platform::FormWindow {
 public:
  // Registers the forms' window class, once; false when the system refuses.
  static bool RegisterWindowClass();

  // Lets the controls of every form with a window settle their sizes (TForm::SettleControls),
  // run by the message loop before it waits. A label whose caption changed repaints its new
  // area only once that area is known; when its old area was empty (an empty caption has no
  // width), nothing else would ever ask for a paint.
  static void SettleControls();
  // Where the system does not report the windows other programs show, looks for those of the
  // followed program; run by the message loop before it waits.
  static void LookForProgramWindows();
  // How long the message loop may wait before LookForProgramWindows has a raise to make: INFINITE
  // when none is pending.
  static DWORD MillisecondsToNextRaise();

  // Created hidden, titled `title` on the taskbar. Throws Exception when the system cannot
  // create the window.
  FormWindow(TForm& form, const std::string& title);
  ~FormWindow() override;
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  void Place(const TRect& bounds) override;
  void Map() override;
  void Unmap() override;
  void Invalidate(const TRect& area) override;
  void StepAsideFor(os::ProcessId program) override;

 private:
  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  // True when the message is handled here and `result` is its answer; otherwise the system's
  // default handling follows.
  bool Handle(UINT message, WPARAM wParam, LRESULT& result);
  void Paint();
  // A window of the followed program shown over ours: ours goes beneath it.
  void StepBeneath(HWND window);

  TForm& form_;
  HWND hwnd_ = nullptr;
  bool painted_ = false;  // once WM_PAINT has drawn the form
  TRect bounds_;
  std::unique_ptr<ProgramWindows> programWindows_;
  // Under Wine, the program's windows to be raised over ours, each at the times after ours stepped
  // aside.
  struct PendingRaise {
    HWND Program;
    std::chrono::steady_clock::time_point Due;
  };
  static constexpr std::chrono::milliseconds RaiseDelays[] = {std::chrono::milliseconds{15},
                                                              std::chrono::milliseconds{300},
                                                              std::chrono::milliseconds{1000}};
  std::vector<PendingRaise> raises_;
};

}  // namespace platform::win32
