// The program: the title, the one window, the message loop, and the status a failure ends with.
#include "main/lumivel_main.h"

#include "platform/application.h"
#include "splash/unit1.h"

int LumivelMain() {
  platform::TApplication application;
  try {
    application.Initialize();
    application.Title = "Lumivel";
    application.CreateForm(splash::Form1);
    application.Run();
  } catch (const platform::Exception& exception) {
    application.ShowException(exception);
    return 1;  // nothing was launched: a status of 0 would report this failure as success
  }
  return 0;
}
