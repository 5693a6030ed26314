// Portable interface, implemented once per window system (platform/x11, platform/win32): all that
// the component code needs from it. Nothing here names a type of either system.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/classes.h"
#include "platform/graphics.h"

namespace platform {

class TForm;

// The native window behind a TForm, created at its first Show(). It draws the form's images and
// labels itself, asking the form for them whenever something needs painting.
class FormWindow {
 public:
  virtual ~FormWindow() = default;
  // Size and position of the whole window (it has no frame), kept by any window manager.
  virtual void Place(const TRect& bounds) = 0;
  virtual void Map() = 0;
  virtual void Unmap() = 0;
  // The area, in window coordinates, must be drawn again.
  virtual void Invalidate(const TRect& area) = 0;
};

namespace backend {

// Connects to the window system; false, with the one line a user sees in `error`, when there is
// nothing to show windows on.
bool Connect(std::string& error);

std::unique_ptr<FormWindow> CreateFormWindow(TForm& form);

// The primary screen's full bounds: panels and taskbars are not subtracted.
TRect PrimaryScreenBounds();

// Handles window events and fires due timers, one at a time on this thread, until `done` answers
// true. Returns early only if the window system is gone.
void RunMessageLoop(const std::function<bool()>& done);

enum class MessageIcon { NoIcon, Stop };

// A modal box titled with the application's title, the text, one OK button; Enter, Space and Esc
// answer it. Returns once answered; timers wait meanwhile. Without a window system the text goes
// to standard error.
void ShowMessageBox(const std::string& text, MessageIcon icon);

struct TextExtent {
  int Width = 0;   // the advance of the whole text as drawn
  int Height = 0;  // the font's line height
};

// The size `caption` takes when a label draws it in `font`: its bytes up to a zero byte, with the
// "&" rule ("&" is not drawn and underlines the next character, "&&" draws one "&").
TextExtent MeasureCaption(const TFont& font, const std::string& caption);

// Sends whatever is still buffered for the window system, before the process ends at once.
void Flush();

}  // namespace backend
}  // namespace platform
