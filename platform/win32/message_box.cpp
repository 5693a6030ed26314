// Windows only. Modal message boxes are the system's own.
#include <windows.h>

#include <cstdio>

#include "platform/application.h"
#include "platform/backend.h"
#include "platform/win32/callback_errors.h"
#include "platform/win32/wide_text.h"

namespace platform::backend {

void ShowMessageBox(const std::string& text, MessageIcon icon) {
  const std::wstring title = win32::ToWide(Application ? Application->Title : std::string());
  // MessageBoxW shows "&" as it is, so the text needs no escaping. Without an owner,
  // MB_TASKMODAL still disables this thread's windows while the box is up; Esc answers an MB_OK
  // box as well as Enter, Space and a click do.
  const UINT style = MB_OK | (icon == MessageIcon::Stop ? MB_ICONSTOP : 0) | MB_SETFOREGROUND | MB_TASKMODAL;
  // MessageBoxW: zero only when the box could not be shown at all; the text must still be seen.
  if (MessageBoxW(nullptr, win32::ToWide(text).c_str(), title.c_str(), style) == 0)
    std::fprintf(stderr, "%s\n", text.c_str());
  // The box's own loop dispatches messages to our windows too.
  win32::RethrowCallbackError();
}

}  // namespace platform::backend
