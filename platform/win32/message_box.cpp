// Windows only. Modal message boxes are the system's own.
#include "platform/win32/message_box.h"

#include <windows.h>

#include <cstdio>

#include "platform/caption_text.h"
#include "platform/win32/callback_errors.h"
#include "platform/win32/wide_text.h"

namespace platform::win32 {

void ShowMessageBox(const std::string& title, const std::string& text, backend::MessageIcon icon) {
  const DisplayText shown = ToDisplayText(text, Accelerators::Literal);
  // MessageBoxW shows "&" as it is, so the text needs no escaping. Without an owner,
  // MB_TASKMODAL still disables this thread's windows while the box is up; Esc answers an MB_OK
  // box as well as Enter, Space and a click do.
  const UINT style =
      MB_OK | (icon == backend::MessageIcon::Stop ? MB_ICONSTOP : 0) | MB_SETFOREGROUND | MB_TASKMODAL;
  // MessageBoxW: zero only when the box could not be shown at all; the text must still be seen.
  if (MessageBoxW(nullptr, ToWide(shown.Utf8).c_str(), ToWide(ToDisplayText(title, Accelerators::Literal).Utf8).c_str(),
                  style) == 0)
    std::fprintf(stderr, "%s\n", shown.Utf8.c_str());
  // The box's own loop dispatches messages to our windows too.
  RethrowCallbackError();
}

}  // namespace platform::win32
