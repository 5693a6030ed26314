// Portable only.
#include "platform/image.h"

#include <cstdint>

#include "platform/form.h"

namespace platform {

// The picture keeps its own copy of `bitmap`, and PictureChanged drops any stretched copy and asks
// the form to repaint.
void TPicture::SetBitmap(const TBitmap& bitmap) {
  bitmap_ = bitmap;
  image_.PictureChanged();
}

const TBitmap& TImage::Shown() const {
  const TBitmap& picture = Picture.Bitmap();
  const bool same = picture.Width() == Width() && picture.Height() == Height();
  // The picture is drawn as it is unless Stretch is set, the sizes differ, both sizes are positive
  // and the image's area is within MaxPicturePixels.
  if (!Stretch || same || picture.Width() <= 0 || picture.Height() <= 0 || Width() <= 0 || Height() <= 0 ||
      static_cast<std::int64_t>(Width()) * Height() > MaxPicturePixels)
    return picture;
  // The cached copy is matched by size alone, so PictureChanged must clear it when the bitmap is
  // replaced.
  if (stretched_.Width() != Width() || stretched_.Height() != Height()) stretched_ = picture.Stretched(Width(), Height());
  return stretched_;
}

void TImage::PictureChanged() {
  stretched_ = TBitmap();
  if (Form()) Form()->InvalidateAll();
}

}  // namespace platform
