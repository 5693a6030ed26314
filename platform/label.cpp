// Portable only. The label's caption and its automatic size.
#include "platform/label.h"

#include <algorithm>

#include "platform/backend.h"
#include "platform/form.h"
#include "platform/label_measure.h"

namespace platform {

void TLabel::SetCaption(const std::string& text) {
  if (text == caption_) return;
  // What was last painted must be repainted even if the new text is smaller; the new area is
  // known once the size is settled.
  Invalidate({TControl::Left(), TControl::Top(), TControl::Width(), TControl::Height()});
  caption_ = text;
  text_ = ToDisplayText(caption_);
  measured_.reset();
  widthFollowsText_ = heightFollowsText_ = true;
  // The text is measured when the label is first painted or asked its size; its font can be
  // opened until then.
  if (Form()) backend::PrepareToMeasure(Form()->Font, text_);
}

int TLabel::Width() const { return widthFollowsText_ ? TextSize().Width : TControl::Width(); }

int TLabel::Height() const { return heightFollowsText_ ? TextSize().Height : TControl::Height(); }

// An explicit size holds until the caption next changes; the other side still follows the text.
void TLabel::SetWidth(int value) {
  widthFollowsText_ = false;
  TControl::SetWidth(value);
}

void TLabel::SetHeight(int value) {
  heightFollowsText_ = false;
  TControl::SetHeight(value);
}

void TLabel::AdjustBounds() {
  if (!widthFollowsText_ && !heightFollowsText_) return;
  const int width = Width(), height = Height();
  widthFollowsText_ = heightFollowsText_ = false;
  SetBounds(Left(), Top(), width, height);
}

TextExtent TLabel::TextSize() const {
  // The window shows the label from its left edge to the form's right one; a caption wider than
  // that is measured only that far (at least), so a long one costs a window's width of text.
  const int room = std::max(0, Form()->ClientWidth() - Left());
  // A measure cut at a smaller room than there is now is taken again.
  if (!measured_ || (measured_->Width >= measuredRoom_ && room > measuredRoom_)) {
    measured_ = MeasureWithin(text_, room, [this](const DisplayText& text) {
      return backend::MeasureText(Form()->Font, text);
    });
    measuredRoom_ = room;
  }
  return *measured_;
}

}  // namespace platform
