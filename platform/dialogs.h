// Portable interface. Modal message boxes.
#pragma once

#include <string>

namespace platform {

// A box centred on the screen, titled with the application's title, the text wrapped, one OK
// button; Enter, Space, Esc, a click on OK or the window manager's close answer it. Returns once
// answered. Without a display the text goes to standard error.
void ShowMessage(const std::string& text);

}  // namespace platform
