// Portable interface: the seam between the component code and one window system. Each backend
// (platform/x11, platform/win32, and platform/null, which draws nowhere and records instead)
// defines every function below in its own backend.cpp and keeps this contract. Nothing here
// names a type of any system.
//
// What holds for every function:
//  - It runs on the one thread that created the application, and may block only as said.
//  - A failure of the window system is a platform::Exception whose Message() is the one line a
//    user reads; the entry point shows it and ends with status 1. No function reports a failure
//    by a null result or by returning early.
//  - The portable side decides what is drawn where (form_layers.h): a backend draws those
//    pieces, measures text, and tells its form what the window system did (activation, close).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "os/process_tree.h"
#include "platform/caption_text.h"
#include "platform/classes.h"
#include "platform/graphics.h"

namespace platform {

class TForm;

// The native window behind a TForm, created at its first Show(), hidden and without a size
// until placed and mapped.
class FormWindow {
 public:
  virtual ~FormWindow() = default;
  // Size and position of the whole window (it has no frame), kept by any window manager. An
  // empty size is allowed: such a window is never mapped.
  virtual void Place(const TRect& bounds) = 0;
  // Shows the window; painting follows, before the loop next waits. Does nothing for an empty
  // window or one already shown.
  virtual void Map() = 0;
  virtual void Unmap() = 0;
  // The area, in window coordinates, must be drawn again. Before painting, the window lets its
  // form settle what sizes itself (TForm::SettleControls) and paints what that moved too; then
  // it draws PicturesOver the area and, in the band the labels cover, LabelsOver it, composed
  // off screen so that a caption change never flickers.
  virtual void Invalidate(const TRect& area) = 0;
  // From now on, a top-level window of `program` or of a process descending from it that shows
  // over this one (visible, with a size, not input-only) makes this one stop staying on top and
  // go directly beneath it, so that whatever that program asks can be seen and answered. Other
  // programs' windows stay beneath a window that stays on top. Called once, at most.
  virtual void StepAsideFor(os::ProcessId program) = 0;
};

namespace backend {

// Connects to the window system. Throws, saying why in one line, when there is nothing to show
// windows on ("Cannot open the display :0: it does not answer").
void Connect();

// The window for `form`, titled `title` on the desktop (the form's own caption is never seen).
// Never null; throws Exception("Cannot create the window") when the system refuses.
std::unique_ptr<FormWindow> CreateFormWindow(TForm& form, const std::string& title);

// The primary screen's full bounds: panels and taskbars are not subtracted. Never fails: without
// a better answer, the whole screen's.
TRect PrimaryScreenBounds();

// The primary screen's pixels per inch as the desktop asks applications to draw at: 96 where it
// says nothing. Never fails; the value is as the desktop gives it, not clamped.
double PrimaryScreenPixelsPerInch();

// Handles window events, waitables (platform/waitable.h) and due timers, one at a time on this
// thread, until `done` answers true; it is asked after every event, waitable and timer. Returns
// only then, or when the system asks the program to quit (Windows' WM_QUIT). Throws
// Exception("Cannot wait for messages") when the wait itself fails; a lost connection to the
// window system ends the process with status 1 after one line on standard error.
void RunMessageLoop(const std::function<bool()>& done);

enum class MessageIcon { NoIcon, Stop };

// A modal box titled `title`, the text as it is ("&" is shown), one OK button; Enter, Space and
// Esc answer it. Returns once answered; timers and waitables wait meanwhile, windows still paint.
// Where no box can be shown the text goes to standard error, and the call returns.
void ShowMessageBox(const std::string& title, const std::string& text, MessageIcon icon);

// The size `text` takes when a label draws it in `font`: the advance of its characters as drawn
// (the underlined one included) and the font's line height. An empty text has that height.
TextExtent MeasureText(const TFont& font, const DisplayText& text);
// Says that `text` will be measured and drawn in `font`: a backend whose fonts are slow to open
// may open this one meanwhile, off the thread that asks. Only a hint; nothing waits for it.
void PrepareToMeasure(const TFont& font, const DisplayText& text);

// Sends what is still buffered for the window system, then ends the process at once with
// `status`: no destructor runs, nothing is asked of the user.
[[noreturn]] void EndProcess(int status);

}  // namespace backend
}  // namespace platform
