// Windows only. The modal message box: the system's own.
#pragma once

#include <string>

#include "platform/backend.h"

namespace platform::win32 {

// MessageBoxW titled `title`, modal for this thread's windows; where the system cannot show it,
// the text goes to standard error.
void ShowMessageBox(const std::string& title, const std::string& text, backend::MessageIcon icon);

}  // namespace platform::win32
