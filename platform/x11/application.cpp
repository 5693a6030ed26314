// X11 only. The application object: display, main form and message loop.
#include "platform/application.h"

#include <cstdio>
#include <cstdlib>

#include "platform/x11/event_loop.h"
#include "platform/x11/fonts.h"
#include "platform/x11/message_box.h"
#include "platform/x11/x11_display.h"

namespace platform {

TApplication* Application = nullptr;

TApplication::TApplication() : TComponent(nullptr) { Application = this; }

TApplication::~TApplication() {
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
  x11::PrepareFonts();
  // A splash nobody can see would still launch the target and hold the status file: refuse.
  if (x11::Connection()) return;
  const std::string name = XDisplayName(nullptr);
  throw Exception(name.empty() ? "Cannot open the display: DISPLAY is not set" : "Cannot open the display " + name);
}

void TApplication::Run() {
  if (mainForm_) mainForm_->Show();
  x11::RunUntil([this] { return terminated_; }, true);
}

void TApplication::ShowException(const Exception& exception) {
  std::string text = exception.Message();
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  x11::ShowMessageBox(text, x11::MessageIcon::Stop);
}

void Halt(int exitCode) {
  if (Display* display = x11::Connection()) XFlush(display);
  std::fflush(nullptr);
  std::_Exit(exitCode);
}

}  // namespace platform
