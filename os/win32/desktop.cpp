// Windows only. The desktop's "open" is the shell's own: ShellExecuteExA starts an executable or
// hands a document to the program associated with it.
#include "os/desktop.h"

#include <windows.h>

#include <shellapi.h>

namespace os {

std::intptr_t OpenWithDesktop(const std::string& file, Process* started) {
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  // The process handle comes back for whatever was started, documents' openers included. No UI:
  // the shell's own error box would come before ours, and say less.
  info.fMask = SEE_MASK_FLAG_NO_UI | (started ? SEE_MASK_NOCLOSEPROCESS : 0);
  info.lpVerb = "open";
  info.lpFile = file.c_str();
  // With no directory given, the program starts in our current directory; it gets no arguments.
  info.nShow = SW_SHOWNORMAL;
  const bool ok = ShellExecuteExA(&info) != 0;
  // hInstApp: a value greater than 32 on success, an error code such as SE_ERR_FNF (2) or
  // SE_ERR_ACCESSDENIED (5) otherwise; the HINSTANCE type is only historical.
  std::intptr_t result = reinterpret_cast<std::intptr_t>(info.hInstApp);
  if (ok && result <= 32) result = OpenStarted;
  if (!ok && result > 32) result = OpenAccessDenied;
  if (info.hProcess) {
    // Only an executable started directly is followed; the program a document went to is not ours.
    DWORD kind;
    if (ok && GetBinaryTypeA(file.c_str(), &kind)) {
      const auto handle = reinterpret_cast<Process::Native>(info.hProcess);
      *started = Process(handle, handle);
    } else {
      CloseHandle(info.hProcess);
    }
  }
  return result;
}

}  // namespace os
