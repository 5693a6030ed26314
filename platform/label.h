// Portable only. TLabel: one line of text drawn over the form.
#pragma once

#include <string>

#include "platform/classes.h"

namespace platform {

class TLabel : public TControl {
 public:
  explicit TLabel(TForm* owner) : TControl(owner) {}

  const std::string& Caption() const { return caption_; }
  // A change to a different text sizes the label to it again (width and height); Left stays.
  void SetCaption(const std::string& text);

  // Only the glyphs cover what lies under the label; otherwise its rectangle takes the form's colour.
  bool Transparent = false;

  // Automatic sizing is settled lazily, so that the font is opened only when someone needs it:
  // for drawing, or for reading the size. Sizes may be negative; such a label draws nothing.
  int Width() const override;
  int Height() const override;
  void SetWidth(int value) override;
  void SetHeight(int value) override;

 private:
  void SettleSize() const;

  std::string caption_;
  mutable bool widthStale_ = false;
  mutable bool heightStale_ = false;
};

}  // namespace platform
