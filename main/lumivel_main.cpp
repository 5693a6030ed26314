// The program: the title, the one window, the message loop, and the status a failure ends with.
#include "main/lumivel_main.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "os/process_settings.h"
#include "platform/application.h"
#include "splash/unit1.h"

namespace {

// Shows the failure in the stop box. Showing can itself fail (no memory left for the box, no
// window system): the text then goes to standard error, so that it is never lost.
void ShowFailure(platform::TApplication& application, const std::string& text) {
  try {
    application.ShowError(text);
  } catch (const std::exception&) {
    std::fprintf(stderr, "lumivel: %s\n", text.c_str());
    std::fflush(stderr);
  }
}

}  // namespace

int LumivelMain() {
  // A status file that cannot grow is a failed write, which the sequence survives; the signal
  // would end the splash before it has shown or started anything.
  os::IgnoreFileSizeSignal();
  platform::TApplication application;
  // After any of these a status of 0 would report the failure as success.
  // Every failure is a standard exception (ours are too); what is not one is no failure: the
  // null window system ends the process by throwing its status to whoever runs the program.
  try {
    application.Initialize();
    application.Title = "Lumivel";
    application.CreateForm(splash::Form1);
    application.Run();
  } catch (const platform::Exception& exception) {
    ShowFailure(application, exception.Message());
    return 1;
  } catch (const std::bad_alloc&) {
    ShowFailure(application, "Out of memory");
    return 1;
  } catch (const std::exception& exception) {
    ShowFailure(application, exception.what());
    return 1;
  }
  return 0;
}
