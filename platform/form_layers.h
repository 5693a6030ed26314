// Portable only. What painting an area of a form involves, worked out once for every backend:
// where its pictures fall, the band its labels cover, and what each label draws there. A backend
// only draws these pieces.
#pragma once

#include <vector>

#include "platform/bitmap.h"
#include "platform/caption_text.h"
#include "platform/classes.h"
#include "platform/graphics.h"

namespace platform {

class TForm;

// A part of one image's picture: the pixels `Source` (bitmap coordinates) go to `X`, `Y`
// (window coordinates).
struct PicturePiece {
  const TBitmap* Bitmap = nullptr;
  TRect Source;
  int X = 0, Y = 0;
};

struct PictureCover {
  // Whether the form's colour must fill the area before the pieces: where no picture reaches.
  bool FillFirst = true;
  std::vector<PicturePiece> Pieces;  // in the order the images were created, later ones on top
};

// One label's part of a band, drawn over the pictures there.
struct LabelPiece {
  const DisplayText* Text = nullptr;  // the label's, valid until its caption changes
  const TFont* Font = nullptr;        // the form's
  int X = 0, Y = 0;                   // the text's top-left corner, window coordinates
  TRect Visible;                      // the label's part of the band; the text is clipped to it
  bool Opaque = false;                // the form's colour fills Visible before the text
  TColor Background = clBtnFace;
};

// What the form's images show of `area`, each picture at its own size (or stretched to its
// image's) and clipped to its image.
PictureCover PicturesOver(const TForm& form, const TRect& area);

// The bounds of all the form's labels together.
TRect LabelsBounds(const TForm& form);

// What the form's labels draw of `band`, in the order they were created.
std::vector<LabelPiece> LabelsOver(const TForm& form, const TRect& band);

// The parts of `area` outside `hole`: at most four rectangles, above, below, left and right.
std::vector<TRect> Around(const TRect& area, const TRect& hole);

}  // namespace platform
