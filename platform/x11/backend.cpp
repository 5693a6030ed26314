// X11 only. Every function of the backend interface, each handing on to the file that does it:
// the connection, form windows, the primary screen, the message loop, message boxes, text.
#include "platform/backend.h"

#include "platform/application.h"
#include "platform/sysutils.h"
#include "platform/x11/connection.h"
#include "platform/x11/fonts.h"
#include "platform/x11/form_window.h"
#include "platform/x11/message_box.h"
#include "platform/x11/message_loop.h"
#include "platform/x11/program_windows.h"
#include "platform/x11/screens.h"

namespace platform::backend {

void Connect() {
  // The first questions go out on a connection of their own while Xlib opens the display, and
  // their answers come while it does and the picture loads; without a thread for them, they go
  // out together on the display's own connection.
  const bool early = x11::AskForAtomsEarly();
  x11::StartConnecting();
  // While the server answers both, and while the picture loads: the font matches kept from the
  // last start are read on a worker thread, or else fontconfig reads its configuration there.
  x11::PrepareFonts();
  if (Display* display = x11::Connection()) {
    if (!early) {
      x11::AskForAtoms(display);
      x11::AskForScreens(display);
    }
    x11::ReportTopLevelMaps(display);
    return;
  }
  const std::string name = XDisplayName(nullptr);
  if (name.empty()) throw Exception("Cannot open the display: DISPLAY is not set");
  if (x11::ConnectionTimedOut()) throw Exception("Cannot open the display " + name + ": it does not answer");
  throw Exception("Cannot open the display " + name);
}

std::unique_ptr<FormWindow> CreateFormWindow(TForm& form, const std::string& title) {
  Display* display = x11::Connection();
  if (!display) throw Exception("Cannot create the window");
  return std::make_unique<x11::FormWindow>(form, display, title);
}

TRect PrimaryScreenBounds() {
  Display* display = x11::Connection();
  return display ? x11::PrimaryScreenBounds(display) : TRect{};
}

double PrimaryScreenPixelsPerInch() {
  Display* display = x11::Connection();
  return display ? x11::PixelsPerInch(display) : 96;
}

void RunMessageLoop(const std::function<bool()>& done) { x11::RunUntil(done, true); }

void ShowMessageBox(const std::string& title, const std::string& text, MessageIcon icon) {
  x11::ShowMessageBox(title, text, icon);
}

TextExtent MeasureText(const TFont& font, const DisplayText& text) { return x11::MeasureText(font, text); }

void PrepareToMeasure(const TFont& font, const DisplayText& text) { x11::PrepareLabelFont(font, text); }

void EndProcess(int status) {
  if (Display* display = x11::Connection()) XFlush(display);
  ExitWithoutCleanup(status);
}

}  // namespace platform::backend
