// Windows only. Every function of the backend interface, each handing on to the file that does
// it: the window class, form windows, the primary monitor, the message loop, message boxes, text.
#include "platform/backend.h"

#include <windows.h>

#include "platform/application.h"
#include "platform/sysutils.h"
#include "platform/win32/fonts.h"
#include "platform/win32/form_window.h"
#include "platform/win32/message_box.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/screens.h"

namespace platform::backend {

// There is always a desktop to show windows on; only the window class can be refused.
void Connect() {
  if (!win32::FormWindow::RegisterWindowClass()) throw Exception("Cannot register the window class");
}

std::unique_ptr<FormWindow> CreateFormWindow(TForm& form, const std::string& title) {
  return std::make_unique<win32::FormWindow>(form, title);
}

TRect PrimaryScreenBounds() { return win32::PrimaryScreenBounds(); }

double PrimaryScreenPixelsPerInch() { return win32::PixelsPerInch(); }

void RunMessageLoop(const std::function<bool()>& done) { win32::RunMessageLoop(done); }

void ShowMessageBox(const std::string& title, const std::string& text, MessageIcon icon) {
  win32::ShowMessageBox(title, text, icon);
}

TextExtent MeasureText(const TFont& font, const DisplayText& text) { return win32::MeasureText(font, text); }

// GDI opens a font at once: there is nothing to do ahead.
void PrepareToMeasure(const TFont&, const DisplayText&) {}

void EndProcess(int status) {
  // GDI batches drawing calls per thread; GdiFlush sends them before the process ends.
  GdiFlush();
  ExitWithoutCleanup(status);
}

}  // namespace platform::backend
