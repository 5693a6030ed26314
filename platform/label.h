// Portable only. TLabel: one line of text drawn over the form.
#pragma once

#include <optional>
#include <string>

#include "platform/caption_text.h"
#include "platform/classes.h"
#include "platform/graphics.h"

namespace platform {

class TLabel : public TControl {
 public:
  explicit TLabel(TForm* owner) : TControl(owner) {}

  const std::string& Caption() const { return caption_; }
  // A change to a different text sizes the label to it again (width and height); Left stays.
  void SetCaption(const std::string& text);
  // The caption as it is drawn: made once for each new caption, for measuring and drawing alike.
  const DisplayText& Text() const { return text_; }

  // Only the glyphs cover what lies under the label; otherwise its rectangle takes the form's colour.
  bool Transparent = false;

  // The text is measured only when a size is asked for, so that the font is opened when someone
  // first needs it (for drawing, or for reading the size), not while the program starts. Sizes
  // may be negative; such a label draws nothing.
  int Width() const override;
  int Height() const override;
  void SetWidth(int value) override;
  void SetHeight(int value) override;
  // Stores the size the text asks for as the label's bounds, so the form repaints what it covers.
  void AdjustBounds() override;

 private:
  TextExtent TextSize() const;

  std::string caption_;
  DisplayText text_;
  bool widthFollowsText_ = false;
  bool heightFollowsText_ = false;
  mutable std::optional<TextExtent> measured_;  // of text_, once measured
  mutable int measuredRoom_ = 0;                // the room it was measured for
};

}  // namespace platform
