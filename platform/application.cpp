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
  backend::Connect();
}

std::string TApplication::ExeName() const { return os::ExecutablePath(); }

void TApplication::Run() {
  if (mainForm_) mainForm_->Show();
  backend::RunMessageLoop([this] { return terminated_; });
}

void TApplication::ShowException(const Exception& exception) { ShowError(exception.Message()); }

void TApplication::ShowError(const std::string& message) {
  std::string text = message;
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  backend::ShowMessageBox(Title, text, backend::MessageIcon::Stop);
}

void Halt(int exitCode) { backend::EndProcess(exitCode); }

void ExitWithoutCleanup(int exitCode) {
  std::fflush(nullptr);
  std::_Exit(exitCode);
}

}  // namespace platform
