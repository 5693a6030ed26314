// Null backend only. The pieces the portable side works out, written to the journal in the
// order a real backend draws them.
#include "platform/null/form_paint.h"

#include <string>

#include "platform/form.h"
#include "platform/form_layers.h"
#include "platform/null/recorder.h"

namespace platform::null {
namespace {

std::string Numbers(const TRect& r) {
  return std::to_string(r.Left) + " " + std::to_string(r.Top) + " " + std::to_string(r.Width) + " " +
         std::to_string(r.Height);
}

void PaintPictures(const TForm& form, const TRect& area) {
  const PictureCover cover = PicturesOver(form, area);
  if (cover.FillFirst) Record("fill " + Numbers(area));
  for (const PicturePiece& piece : cover.Pieces)
    Record("picture " + Numbers({piece.X, piece.Y, piece.Source.Width, piece.Source.Height}));
}

}  // namespace

void PaintForm(const TForm& form, const TRect& area) {
  const TRect band = Intersection(area, LabelsBounds(form));
  for (const TRect& part : Around(area, band)) PaintPictures(form, part);
  if (band.Empty()) return;
  PaintPictures(form, band);
  for (const LabelPiece& label : LabelsOver(form, band)) {
    if (label.Opaque) Record("fill " + Numbers(label.Visible));
    Record("label \"" + label.Text->Utf8 + "\" " + std::to_string(label.X) + " " + std::to_string(label.Y));
  }
}

}  // namespace platform::null
