// Windows only. The top-level windows that a program and the processes descending from it show,
// as the system reports them.
#pragma once

#include <windows.h>

#include <functional>
#include <unordered_map>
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

  // The program's visible top-level windows now, lowest first: those it showed before anybody
  // was listening.
  void ReportVisible();
  // Where the hook is not served: reports the windows that have become visible since last asked.
  // Only windows never seen before cost a question about their process; each look at the rest is
  // one enumeration, so that looking at every pass of the loop costs the idle splash little.
  void Poll();

 private:
  static void CALLBACK OnEvent(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object, LONG child, DWORD thread,
                               DWORD time);
  // Whether the window's process is the program or below it: asked once a window, and once a
  // process, since neither ever changes.
  bool OfTheProgram(HWND window);
  // A top-level window that can be seen, of some size.
  static bool Shows(HWND window);
  // Tells of the program's windows that have become visible since the last look.
  void Look();

  os::ProcessId program_;
  Shown shown_;
  HWINEVENTHOOK hook_ = nullptr;
  bool polls_ = false;
  std::unordered_map<HWND, bool> windows_;          // every window looked at: the program's or not
  std::unordered_map<os::ProcessId, bool> processes_;
  std::unordered_set<HWND> reported_;  // the program's windows told of while they show
};

}  // namespace platform::win32
