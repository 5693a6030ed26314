// Portable only.
#include "platform/image.h"

#include "platform/form.h"

namespace platform {

void TPicture::SetBitmap(const TBitmap& bitmap) {
  bitmap_ = bitmap;
  image_.PictureChanged();
}

void TImage::PictureChanged() {
  if (Form()) Form()->InvalidateAll();
}

}  // namespace platform
