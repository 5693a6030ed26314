// Portable only. ShellExecuteA checks what it is asked and forwards to the system's desktop open.
#include "platform/shell.h"

#include <cstring>

#include "os/desktop.h"

namespace platform {

static_assert(SE_ERR_FNF == os::OpenNotFound && SE_ERR_ACCESSDENIED == os::OpenAccessDenied &&
              SE_ERR_NOASSOC == os::OpenNoAssociation);

namespace {

std::intptr_t Open(void* owner, const char* verb, const char* file, const char* parameters,
                   const char* directory, os::Process* started) {
  if (verb == nullptr || std::strcmp(verb, "open") != 0) return SE_ERR_NOASSOC;
  // The target gets no arguments and starts in our own directory; nothing else is supported.
  if (owner != nullptr || parameters != nullptr || directory != nullptr) return SE_ERR_NOASSOC;
  if (file == nullptr || *file == '\0') return SE_ERR_FNF;
  return os::OpenWithDesktop(file, started);
}

}  // namespace

std::intptr_t ShellExecuteA(void* owner, const char* verb, const char* file, const char* parameters,
                            const char* directory, int /*show*/) {
  return Open(owner, verb, file, parameters, directory, nullptr);
}

bool ShellExecuteExA(SHELLEXECUTEINFOA* info) {
  const bool follow = (info->fMask & SEE_MASK_NOCLOSEPROCESS) != 0;
  info->hProcess = os::Process();
  info->hInstApp = Open(info->hwnd, info->lpVerb, info->lpFile, info->lpParameters, info->lpDirectory,
                        follow ? &info->hProcess : nullptr);
  return info->hInstApp > 32;
}

}  // namespace platform
