// Windows only. The top-level windows that a program and the processes descending from it show,
// as the system reports them.
#pragma once

#include <windows.h>

#include <functional>
#include <unordered_set>

#include "os/process_tree.h"

namespace platform::win32 {

// Told of each top-level window of the program's that becomes visible, through an out-of-context
// event hook: its reports come in the thread's message loop, between messages. The processes
// behind a window are looked up only then. Where the system makes no such reports (Wine), the
// message loop asks Poll() before each wait, which it makes at least every tick anyway.
class ProgramWindows {
 public:
  using Shown = std::function<void(HWND window)>;

  ProgramWindows(os::ProcessId program, Shown shown);
  ~ProgramWindows();
  ProgramWindows(const ProgramWindows&) = delete;
  ProgramWindows& operator=(const ProgramWindows&) = delete;

  // The program's visible top-level windows now, from the top of the stacking order down: those
  // it showed before anybody was listening.
  void ReportVisible();
  // Where the hook is not served: reports the windows that have become visible since last asked.
  void Poll();

 private:
  static void CALLBACK OnEvent(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object, LONG child, DWORD thread,
                               DWORD time);
  bool IsProgramWindow(HWND window) const;

  os::ProcessId program_;
  Shown shown_;
  HWINEVENTHOOK hook_ = nullptr;
  bool polls_ = false;
  std::unordered_set<HWND> reported_;  // windows seen visible by ReportVisible or Poll
};

}  // namespace platform::win32
