// Portable only. TForm: a top-level window holding controls; the window system's backend draws it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "os/process_tree.h"
#include "platform/classes.h"
#include "platform/graphics.h"

namespace platform {

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable };
enum TFormStyle { fsNormal, fsStayOnTop };
enum TPosition { poDesigned, poScreenCenter };

class FormWindow;  // the backend's window, created at the first Show()

// Centres a width x height area on `screen`; a coordinate left of or above the screen's edge
// becomes that edge, so an oversized window shows its top-left part.
TRect CentreOn(const TRect& screen, int width, int height);

class TForm : public TComponent {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;

  TFormBorderStyle BorderStyle = bsSizeable;
  TFormStyle FormStyle = fsNormal;
  TPosition Position = poDesigned;
  std::string Caption;
  TColor Color = clBtnFace;
  TFont Font;
  TNotifyEvent OnActivate;

  // How much larger than designed the form is drawn: the primary screen's pixels per inch over
  // the 96 that forms are designed at, taken when the form is created; never below 1.
  double ScaleFactor() const { return scaleFactor_; }
  // A designed size on this display: times ScaleFactor(), rounded half away from zero.
  int ScaleValue(int designed) const;

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int value);
  void SetTop(int value);
  void SetWidth(int value);
  void SetHeight(int value);
  // The window has no frame of its own, so the client area is the whole window.
  int ClientWidth() const { return width_; }
  int ClientHeight() const { return height_; }
  void SetClientWidth(int value) { SetWidth(value); }
  void SetClientHeight(int value) { SetHeight(value); }

  // Maps the window; Position is applied here, the first time only, against the primary screen.
  void Show();
  // Unmaps the window; closing the main form ends the message loop.
  void Close();
  bool Visible() const { return visible_; }
  // A form that stays on top gives way to the windows of this program and its descendants (see
  // FormWindow::StepAsideFor), from its first Show() or at once if it is shown already.
  void StepAsideFor(os::ProcessId program);

  // Called by controls: the area they covered or now cover must be drawn again.
  void InvalidateControls(const TRect& area);
  void InvalidateAll();
  // Called by the window before it paints: controls that size themselves settle their bounds.
  // Returns the area that settling moved, for the window to paint as well; the window is not
  // called back meanwhile.
  TRect SettleControls();
  const std::vector<TControl*>& Controls() const { return controls_; }
  void AddControl(TControl* control) { controls_.push_back(control); }
  void RemoveControl(TControl* control);

  // Backend notifications.
  void DoActivate();
  void DoClose();

 private:
  // Moves the window, once there is one, to the form's bounds.
  void SetBounds(int left, int top, int width, int height);

  std::unique_ptr<FormWindow> window_;
  std::vector<TControl*> controls_;
  double scaleFactor_ = 1.0;
  TRect settled_;        // what settling has moved so far
  bool settling_ = false;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = false;
  bool positioned_ = false;
  os::ProcessId givesWayTo_ = 0;
};

}  // namespace platform
