// Portable interface. TApplication: the program's title, its forms and its message loop.
#pragma once

#include <new>
#include <string>

#include "platform/classes.h"
#include "platform/form.h"
#include "platform/sysutils.h"

namespace platform {

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  // Connects to the window system; throws Exception, saying so in one line, when there is none.
  void Initialize();

  // The program's name on the desktop: the title of its windows and of its message boxes.
  std::string Title;

  // The running executable's full path.
  std::string ExeName() const;

  // Creates a form owned by the application. `reference` already points at the form while its
  // constructor runs; a constructor that throws leaves it null and the exception goes on.
  // The first form created is the main form.
  template <class Form>
  void CreateForm(Form*& reference) {
    void* memory = ::operator new(sizeof(Form));
    reference = static_cast<Form*>(memory);
    try {
      new (memory) Form(this);
    } catch (...) {
      reference = nullptr;
      ::operator delete(memory);
      throw;
    }
    if (!mainForm_) mainForm_ = reference;
  }

  TForm* MainForm() const { return mainForm_; }

  // Shows the main form, then handles events and timers until Terminate() or the main form closes.
  void Run();
  void Terminate() { terminated_ = true; }

  // A message box titled with Title, with a stop sign, one OK button and the exception's message;
  // a full stop is appended unless the message ends in one or in a character that sorts before it.
  void ShowException(const Exception& exception);
  // The same box for a failure that is only a text, such as a standard exception's.
  void ShowError(const std::string& text);

 private:
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
};

extern TApplication* Application;

// Flushes what is buffered and ends the process at once with this status.
[[noreturn]] void Halt(int exitCode);

// What a backend ends the process with once its own buffers are sent: the C runtime's streams
// flushed, then the end, with no destructor or exit handler run.
[[noreturn]] void ExitWithoutCleanup(int exitCode);

}  // namespace platform
