// Portable only. The application object: its title, its main form, the message loop, and how an
// escaped exception is shown.
#include "platform/application.h"

#include <cstdio>
#include <cstdlib>

#include "os/path.h"
#include "platform/backend.h"

namespace platform {

TApplication* Application = nullptr;

TApplication::TApplication() : TComponent(nullptr) { Application = this; }

TApplication::~TApplication() {
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
  // A splash nobody can see would still launch the target and hold the status file: refuse.
  std::string error;
  if (!backend::Connect(error)) throw Exception(error);
}

std::string TApplication::ExeName() const { return os::ExecutablePath(); }

void TApplication::Run() {
  if (mainForm_) mainForm_->Show();
  backend::RunMessageLoop([this] { return terminated_; });
}

void TApplication::ShowException(const Exception& exception) {
  std::string text = exception.Message();
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  backend::ShowMessageBox(text, backend::MessageIcon::Stop);
}

void Halt(int exitCode) {
  backend::Flush();
  std::fflush(nullptr);
  std::_Exit(exitCode);
}

}  // namespace platform
