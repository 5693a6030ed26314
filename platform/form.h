// Portable interface. TForm: a top-level window holding controls; its backend draws it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/classes.h"
#include "platform/graphics.h"

namespace platform {

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable };
enum TFormStyle { fsNormal, fsStayOnTop };
enum TPosition { poDesigned, poScreenCenter };

class FormWindow;  // the backend's window, created at the first Show()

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

  // Maps the window; Position is applied here, the first time only.
  void Show();
  // Unmaps the window; closing the main form ends the message loop.
  void Close();
  bool Visible() const { return visible_; }

  // Called by controls: the area they covered or now cover must be drawn again.
  void InvalidateControls(const TRect& area);
  // Called by images: the static picture layer must be rebuilt.
  void InvalidateBackground();
  const std::vector<TControl*>& Controls() const { return controls_; }
  void AddControl(TControl* control) { controls_.push_back(control); }
  void RemoveControl(TControl* control);

  // Backend notifications.
  void DoActivate();
  void DoClose();

 private:
  // Moves the window, once there is one, to the form's bounds.
  void PlaceWindow();

  std::unique_ptr<FormWindow> window_;
  std::vector<TControl*> controls_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = false;
  bool positioned_ = false;
};

}  // namespace platform
