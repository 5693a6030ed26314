// X11 only. The window system's side of the application: the connection, the primary screen,
// form windows and the message loop.
#include "platform/backend.h"

#include "platform/x11/event_loop.h"
#include "platform/x11/fonts.h"
#include "platform/x11/form_window.h"
#include "platform/x11/primary_output.h"
#include "platform/x11/x11_display.h"

namespace platform::backend {

bool Connect(std::string& error) {
  // fontconfig reads its configuration on a worker thread while the display opens and the
  // picture loads.
  x11::PrepareFonts();
  if (x11::Connection()) return true;
  const std::string name = XDisplayName(nullptr);
  if (name.empty())
    error = "Cannot open the display: DISPLAY is not set";
  else if (x11::ConnectionTimedOut())
    error = "Cannot open the display " + name + ": it does not answer";
  else
    error = "Cannot open the display " + name;
  return false;
}

std::unique_ptr<FormWindow> CreateFormWindow(TForm& form) {
  Display* display = x11::Connection();
  if (!display) return nullptr;
  return std::make_unique<x11::FormWindow>(form, display);
}

TRect PrimaryScreenBounds() {
  Display* display = x11::Connection();
  return display ? x11::PrimaryOutputBounds(display) : TRect{};
}

void RunMessageLoop(const std::function<bool()>& done) { x11::RunUntil(done, true); }

void Flush() {
  if (Display* display = x11::Connection()) XFlush(display);
}

}  // namespace platform::backend
