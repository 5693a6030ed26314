// Windows only. The desktop's "open" is the shell's own: ShellExecuteExA starts an executable or
// hands a document to the program associated with it.
#include "os/desktop.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdint>

namespace os {
namespace {

// hInstApp after a failed ShellExecuteExA: an error code such as SE_ERR_FNF (2) or
// SE_ERR_ACCESSDENIED (5); the HINSTANCE type is only historical. What is neither a missing file
// nor a missing program (no memory, a sharing violation, a DDE failure) is the system refusing.
OpenResult Failure(std::intptr_t code) {
  switch (code) {
    case SE_ERR_FNF:
    case SE_ERR_PNF:
      return OpenResult::NotFound;
    case SE_ERR_NOASSOC:
    case SE_ERR_ASSOCINCOMPLETE:
      return OpenResult::NoAssociation;
    default:
      return OpenResult::AccessDenied;
  }
}

}  // namespace

Opened OpenWithDesktop(const std::string& file, bool follow) {
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  // The process handle comes back for whatever was started, documents' openers included. No UI:
  // the shell's own error box would come before ours, and say less.
  info.fMask = SEE_MASK_FLAG_NO_UI | (follow ? SEE_MASK_NOCLOSEPROCESS : 0);
  info.lpVerb = "open";
  info.lpFile = file.c_str();
  // With no directory given, the program starts in our current directory; it gets no arguments.
  info.nShow = SW_SHOWNORMAL;
  // ShellExecuteExA: fails by returning FALSE, with the reason in hInstApp.
  const bool ok = ShellExecuteExA(&info) != 0;
  Opened opened;
  opened.Result = ok ? OpenResult::Started : Failure(reinterpret_cast<std::intptr_t>(info.hInstApp));
  if (info.hProcess) {
    // The splash never takes the foreground, so it passes on its right to bring a window to the
    // front: the program's first window comes to the front as if it had been started directly.
    AllowSetForegroundWindow(GetProcessId(info.hProcess));
    // Only an executable started directly is followed; the program a document went to is not ours.
    DWORD kind;
    if (ok && GetBinaryTypeA(file.c_str(), &kind)) {
      const auto handle = reinterpret_cast<Process::Native>(info.hProcess);
      opened.Program = Process(handle, handle);
    } else {
      CloseHandle(info.hProcess);
    }
  }
  return opened;
}

}  // namespace os
