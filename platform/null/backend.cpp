// Null backend only. Every function of the backend interface, each handing on to the file that
// does it. This backend shows nothing: it records what it is asked (recorder.h), so that the
// program's start-up can run without a display; it is also where a new window system starts.
#include "platform/backend.h"

#include "platform/null/fonts.h"
#include "platform/null/form_window.h"
#include "platform/null/message_box.h"
#include "platform/null/message_loop.h"
#include "platform/null/recorder.h"
#include "platform/null/screens.h"
#include "platform/sysutils.h"

namespace platform::backend {

void Connect() {
  if (!null::Configuration().ConnectError.empty()) throw Exception(null::Configuration().ConnectError);
}

std::unique_ptr<FormWindow> CreateFormWindow(TForm& form, const std::string& title) {
  return std::make_unique<null::FormWindow>(form, title);
}

TRect PrimaryScreenBounds() { return null::PrimaryScreenBounds(); }

double PrimaryScreenPixelsPerInch() { return null::Configuration().PixelsPerInch; }

void RunMessageLoop(const std::function<bool()>& done) { null::RunMessageLoop(done); }

void ShowMessageBox(const std::string& title, const std::string& text, MessageIcon icon) {
  null::ShowMessageBox(title, text, icon);
}

TextExtent MeasureText(const TFont& font, const DisplayText& text) { return null::MeasureText(font, text); }

void PrepareToMeasure(const TFont&, const DisplayText&) {}

void EndProcess(int status) {
  null::Record("exit " + std::to_string(status));
  throw null::ProcessEnded{status};
}

}  // namespace platform::backend
