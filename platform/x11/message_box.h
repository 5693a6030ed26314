// X11 only. The modal message box: a small dialog of our own, since X has none.
#pragma once

#include <string>

#include "platform/backend.h"

namespace platform::x11 {

// A dialog window titled `title`, centred on the primary screen, the text wrapped to fit it and
// one OK button, run in a loop of its own that paints and handles only windows' events. Without
// a display or any font, the text goes to standard error instead.
void ShowMessageBox(const std::string& title, const std::string& text, backend::MessageIcon icon);

}  // namespace platform::x11
