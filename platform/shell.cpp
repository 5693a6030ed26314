// Portable only. ShellExecuteExA checks what it is asked, forwards to the system's desktop open
// and answers in the shell's own codes.
#include "platform/shell.h"

#include <cstring>
#include <utility>

#include "os/desktop.h"

namespace platform {
namespace {

// The smallest value that means success.
constexpr std::intptr_t Started = 33;

std::intptr_t ShellCode(os::OpenResult result) {
  switch (result) {
    case os::OpenResult::Started:
      return Started;
    case os::OpenResult::NotFound:
      return SE_ERR_FNF;
    case os::OpenResult::AccessDenied:
      return SE_ERR_ACCESSDENIED;
    case os::OpenResult::NoAssociation:
      return SE_ERR_NOASSOC;
  }
  return SE_ERR_ACCESSDENIED;
}

}  // namespace

bool ShellExecuteExA(SHELLEXECUTEINFOA* info) {
  info->hProcess = os::Process();
  if (info->lpVerb == nullptr || std::strcmp(info->lpVerb, "open") != 0) {
    info->hInstApp = SE_ERR_NOASSOC;
  } else if (info->hwnd != nullptr || info->lpParameters != nullptr || info->lpDirectory != nullptr) {
    // The target gets no arguments and starts in our own directory; nothing else is supported.
    info->hInstApp = SE_ERR_NOASSOC;
  } else if (info->lpFile == nullptr || *info->lpFile == '\0') {
    info->hInstApp = SE_ERR_FNF;
  } else {
    os::Opened opened = os::OpenWithDesktop(info->lpFile, (info->fMask & SEE_MASK_NOCLOSEPROCESS) != 0);
    info->hInstApp = ShellCode(opened.Result);
    info->hProcess = std::move(opened.Program);
  }
  return info->hInstApp > 32;
}

}  // namespace platform
