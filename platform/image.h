// Portable only. TImage shows a picture at its place on the form.
#pragma once

#include "platform/bitmap.h"
#include "platform/classes.h"

namespace platform {

class TImage;

// Holds the image's own copy of its bitmap.
class TPicture {
 public:
  explicit TPicture(TImage& image) : image_(image) {}
  const TBitmap& Bitmap() const { return bitmap_; }
  void SetBitmap(const TBitmap& bitmap);
  int Width() const { return bitmap_.Width(); }
  int Height() const { return bitmap_.Height(); }

 private:
  TImage& image_;
  TBitmap bitmap_;
};

class TImage : public TControl {
 public:
  explicit TImage(TForm* owner) : TControl(owner), Picture(*this) {}

  // Drawn at the image's top-left corner at its own size, clipped to the image's bounds; or,
  // with Stretch, resampled smoothly to the image's size.
  TPicture Picture;
  bool Stretch = false;

  // What the image draws from its top-left corner: the picture, or its stretched copy, made
  // when first asked for at this size and kept until the picture or the size changes.
  const TBitmap& Shown() const;

  void PictureChanged();

 private:
  mutable TBitmap stretched_;
};

}  // namespace platform
