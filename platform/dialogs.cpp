// Portable only. Modal message boxes, drawn by the window system's backend.
#include "platform/dialogs.h"

#include "platform/application.h"
#include "platform/backend.h"

namespace platform {

void ShowMessage(const std::string& text) {
  backend::ShowMessageBox(Application ? Application->Title : std::string(), text, backend::MessageIcon::NoIcon);
}

}  // namespace platform
