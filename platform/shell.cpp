// Portable only. ShellExecuteA checks what it is asked and forwards to the system's desktop open.
#include "platform/shell.h"

#include <cstring>

#include "os/desktop.h"

namespace platform {

static_assert(SE_ERR_FNF == os::OpenNotFound && SE_ERR_ACCESSDENIED == os::OpenAccessDenied &&
              SE_ERR_NOASSOC == os::OpenNoAssociation);

std::intptr_t ShellExecuteA(void* owner, const char* verb, const char* file, const char* parameters,
                            const char* directory, int /*show*/) {
  if (verb == nullptr || std::strcmp(verb, "open") != 0) return SE_ERR_NOASSOC;
  // The target gets no arguments and starts in our own directory; nothing else is supported.
  if (owner != nullptr || parameters != nullptr || directory != nullptr) return SE_ERR_NOASSOC;
  if (file == nullptr || *file == '\0') return SE_ERR_FNF;
  return os::OpenWithDesktop(file);
}

}  // namespace platform
