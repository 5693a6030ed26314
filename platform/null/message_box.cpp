// Null backend only. A box is a line in the journal; nobody has to press anything.
#include "platform/null/message_box.h"

#include "platform/caption_text.h"
#include "platform/null/recorder.h"

namespace platform::null {

void ShowMessageBox(const std::string& title, const std::string& text, backend::MessageIcon icon) {
  Record("box \"" + title + "\" " + (icon == backend::MessageIcon::Stop ? "stop" : "none") + ": " +
         ToDisplayText(text, Accelerators::Literal).Utf8);
}

}  // namespace platform::null
