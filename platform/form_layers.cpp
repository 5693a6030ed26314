// Portable only. What painting an area of a form involves, worked out once for every backend.
#include "platform/form_layers.h"

#include <algorithm>

#include "platform/form.h"
#include "platform/image.h"
#include "platform/label.h"

namespace platform {

PictureCover PicturesOver(const TForm& form, const TRect& area) {
  PictureCover cover;
  for (TControl* control : form.Controls()) {
    auto* image = dynamic_cast<TImage*>(control);
    if (!image) continue;
    const TBitmap& bitmap = image->Shown();
    const TRect shown = Intersection(
        Intersection({image->Left(), image->Top(), bitmap.Width(), bitmap.Height()}, image->BoundsRect()), area);
    if (shown.Empty()) continue;
    // Only the first picture is weighed: a splash has one, and a form colour flash under a
    // picture that covers the area is what the fill must not cause.
    if (cover.Pieces.empty()) cover.FillFirst = shown.Width < area.Width || shown.Height < area.Height;
    cover.Pieces.push_back(
        {&bitmap, {shown.Left - image->Left(), shown.Top - image->Top(), shown.Width, shown.Height}, shown.Left, shown.Top});
  }
  return cover;
}

TRect LabelsBounds(const TForm& form) {
  TRect labels;
  for (TControl* control : form.Controls())
    if (dynamic_cast<TLabel*>(control)) labels = Union(labels, control->BoundsRect());
  return labels;
}

std::vector<LabelPiece> LabelsOver(const TForm& form, const TRect& band) {
  std::vector<LabelPiece> pieces;
  for (TControl* control : form.Controls()) {
    const auto* label = dynamic_cast<const TLabel*>(control);
    if (!label) continue;
    const TRect visible = Intersection(label->BoundsRect(), band);
    if (visible.Empty()) continue;
    pieces.push_back({&label->Text(), &form.Font, label->Left(), label->Top(), visible, !label->Transparent, form.Color});
  }
  return pieces;
}

std::vector<TRect> Around(const TRect& area, const TRect& hole) {
  if (hole.Empty()) return {area};
  const int holeBottom = hole.Top + hole.Height, areaBottom = area.Top + area.Height;
  std::vector<TRect> parts = {
      {area.Left, area.Top, area.Width, hole.Top - area.Top},
      {area.Left, holeBottom, area.Width, areaBottom - holeBottom},
      {area.Left, hole.Top, hole.Left - area.Left, hole.Height},
      {hole.Left + hole.Width, hole.Top, area.Left + area.Width - hole.Left - hole.Width, hole.Height}};
  parts.erase(std::remove_if(parts.begin(), parts.end(), [](const TRect& r) { return r.Empty(); }), parts.end());
  return parts;
}

}  // namespace platform
