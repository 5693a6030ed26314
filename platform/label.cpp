// Portable only. The label's caption and its automatic size.
#include "platform/label.h"

#include "platform/form.h"
#include "platform/text_metrics.h"

namespace platform {

void TLabel::SetCaption(const std::string& text) {
  if (text == caption_) return;
  // The old text's area must be repainted even if the new one is smaller; the new area is known
  // once the size is settled.
  Invalidate({TControl::Left(), TControl::Top(), TControl::Width(), TControl::Height()});
  caption_ = text;
  widthStale_ = heightStale_ = true;
}

int TLabel::Width() const {
  SettleSize();
  return TControl::Width();
}

int TLabel::Height() const {
  SettleSize();
  return TControl::Height();
}

// An explicit size holds until the caption next changes; the other side still follows the text.
void TLabel::SetWidth(int value) {
  widthStale_ = false;
  TControl::SetWidth(value);
}

void TLabel::SetHeight(int value) {
  heightStale_ = false;
  TControl::SetHeight(value);
}

void TLabel::SettleSize() const {
  if (!widthStale_ && !heightStale_) return;
  const TextExtent extent = MeasureText(Form()->Font, ToDisplayText(caption_));
  const int width = widthStale_ ? extent.Width : TControl::Width();
  const int height = heightStale_ ? extent.Height : TControl::Height();
  widthStale_ = heightStale_ = false;
  const_cast<TLabel&>(*this).SetBounds(TControl::Left(), TControl::Top(), width, height);
  Invalidate({TControl::Left(), TControl::Top(), TControl::Width(), TControl::Height()});
}

}  // namespace platform
