// Windows only. The desktop's "open" is the shell's own: ShellExecuteA starts an executable or
// hands a document to the program associated with it.
#include "os/desktop.h"

#include <windows.h>

#include <shellapi.h>

namespace os {

std::intptr_t OpenWithDesktop(const std::string& file) {
  // ShellExecuteA: success returns a value greater than 32; 32 or less is an error code such as
  // SE_ERR_FNF (2) or SE_ERR_ACCESSDENIED (5). The HINSTANCE type is only historical. With no
  // directory given, the program starts in our current directory; it gets no arguments.
  return reinterpret_cast<std::intptr_t>(
      ShellExecuteA(nullptr, "open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
}

}  // namespace os
