// X11 only. The X window behind a TForm: created with the desktop's properties, placed, shown,
// and told of exposure, focus and the window manager's close.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/classes.h"
#include "platform/x11/form_paint.h"
#include "platform/x11/message_loop.h"
#include "platform/x11/program_windows.h"

namespace platform {
class TForm;
}

namespace platform::x11 {

class FormWindow : public platform::FormWindow, public EventTarget {
 public:
  FormWindow(TForm& form, Display* display, const std::string& title);
  ~FormWindow() override;
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  // Size and position, also given as the window manager's hints so that it keeps them.
  void Place(const TRect& bounds) override;
  void Map() override;
  void Unmap() override;
  void Invalidate(const TRect& area) override;
  void StepAsideFor(os::ProcessId program) override;

  void HandleEvent(const XEvent& event) override;
  void PaintPending() override;

 private:
  void SetProperties(const std::string& title);
  // A window mapped over ours: the followed program's goes above us, another program's beneath.
  void OnWindowShown(const ShownWindow& shown);
  void StepBeneath(const ShownWindow& shown);

  TForm& form_;
  Display* display_;
  Window window_;
  GC gc_;
  FormPaint paint_;
  TRect bounds_;
  TRect dirty_;
  bool mapped_ = false;
  // The first request of the last paint of the whole window: an Expose the server made before
  // it (the one the map makes, above all) shows what that paint covered already.
  unsigned long wholePaintSerial_ = 0;
  // Set once a window manager has put the window in a frame: stacking is then its to do, asked
  // for through the root window.
  bool managed_ = false;
  bool steppedAside_ = false;
  std::unique_ptr<ProgramWindows> programWindows_;
};

}  // namespace platform::x11
