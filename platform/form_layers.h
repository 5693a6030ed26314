// Portable only. What painting an area of a form involves, worked out once for every backend:
// where its pictures fall, and the band its labels cover.
#pragma once

#include <vector>

#include "platform/bitmap.h"
#include "platform/classes.h"

namespace platform {

class TForm;

// A part of one image's picture: the pixels `source` (bitmap coordinates) go to `x`, `y`
// (window coordinates).
struct PicturePiece {
  const TBitmap* bitmap = nullptr;
  TRect source;
  int x = 0, y = 0;
};

struct PictureCover {
  // Whether the form's colour must fill the area before the pieces: where no picture reaches.
  bool fillFirst = true;
  std::vector<PicturePiece> pieces;  // in the order the images were created, later ones on top
};

// What the form's images show of `area`, each picture at its own size clipped to its image.
PictureCover PicturesOver(const TForm& form, const TRect& area);

// The bounds of all the form's labels together.
TRect LabelsBounds(const TForm& form);

// The parts of `area` outside `hole`: at most four rectangles, above, below, left and right.
std::vector<TRect> Around(const TRect& area, const TRect& hole);

}  // namespace platform
