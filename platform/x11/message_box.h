// X11 only. The modal message box behind ShowMessage and ShowException.
#pragma once

#include <string>

namespace platform::x11 {

enum class MessageIcon { Plain, Stop };

// Returns once the box is answered. Without a display the text goes to standard error.
void ShowMessageBox(const std::string& text, MessageIcon icon);

}  // namespace platform::x11
