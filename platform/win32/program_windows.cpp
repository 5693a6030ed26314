// Windows only. An event hook on windows being shown, and the processes behind them.
#include "platform/win32/program_windows.h"

#include <unordered_set>
#include <vector>

#include "platform/win32/runs_on_wine.h"

namespace platform::win32 {
namespace {

// The hook's callback has no context of its own; one watch exists at a time.
ProgramWindows* Current = nullptr;

BOOL CALLBACK AddWindow(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> windows;
  EnumWindows(AddWindow, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

}  // namespace

ProgramWindows::ProgramWindows(os::ProcessId program, Shown shown) : program_(program), shown_(std::move(shown)) {
  Current = this;
  // Out of context: the system calls back in this thread's message loop, never inside another
  // process. Our own windows (the message boxes) are left out.
  hook_ = SetWinEventHook(EVENT_OBJECT_SHOW, EVENT_OBJECT_SHOW, nullptr, OnEvent, 0, 0,
                          WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
  // Wine (8, at least) calls no out-of-context hook for windows that other processes show.
  polls_ = !hook_ || RunsOnWine();
}

ProgramWindows::~ProgramWindows() {
  if (hook_) UnhookWinEvent(hook_);
  Current = nullptr;
}

bool ProgramWindows::Shows(HWND window) {
  // Only a top-level window that can be seen: not a control inside one, not a hidden one.
  if (!window || GetAncestor(window, GA_ROOT) != window || !IsWindowVisible(window)) return false;
  RECT rect;
  return GetWindowRect(window, &rect) && rect.right > rect.left && rect.bottom > rect.top;
}

bool ProgramWindows::OfTheProgram(HWND window) {
  const auto known = windows_.find(window);
  if (known != windows_.end()) return known->second;
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  bool ours = false;
  if (pid != 0 && pid != GetCurrentProcessId()) {
    const auto process = processes_.find(pid);
    ours = process != processes_.end() ? process->second
                                       : processes_.emplace(pid, os::DescendsFrom(pid, program_)).first->second;
  }
  windows_.emplace(window, ours);
  return ours;
}

void CALLBACK ProgramWindows::OnEvent(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD, DWORD) {
  // The window itself, not one of the accessible objects inside it.
  if (!Current || object != OBJID_WINDOW || child != CHILDID_SELF) return;
  if (Shows(window) && Current->OfTheProgram(window)) Current->shown_(window);
}

void ProgramWindows::Look() {
  const std::vector<HWND> windows = TopLevelWindows();
  // Lowest first, so that the splash ends beneath the uppermost of them.
  for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
    if (!OfTheProgram(*window)) continue;
    if (!Shows(*window)) {
      // Hidden again: told of anew when it shows again.
      reported_.erase(*window);
      continue;
    }
    if (reported_.insert(*window).second) shown_(*window);
  }
}

void ProgramWindows::ReportVisible() { Look(); }

void ProgramWindows::Poll() {
  if (polls_) Look();
}

}  // namespace platform::win32
