// Portable only, over os/. Where a TBitmap's pixels live.
#include "platform/bitmap_store.h"

#include <algorithm>

#include "os/memory.h"

namespace platform {

TBitmap::Store::Store(DecodedBitmap&& decoded)
    : width_(decoded.width), height_(decoded.height), decoded_(std::move(decoded.pixels)), pixels_(decoded_.data()) {}

TBitmap::Store::Store(BmpFile&& file, os::File&& fd)
    : width_(file.Width()),
      height_(file.Height()),
      file_(std::move(file)),
      fd_(std::move(fd)),
      ready_(static_cast<std::size_t>(height_), false),
      unread_(height_) {
  const std::size_t count = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  pending_.reset(new std::uint32_t[count]);
  pixels_ = pending_.get();
  os::PreferHugePages(pixels_, count * sizeof(std::uint32_t));
}

const std::uint32_t* TBitmap::Store::Rows(int top, int count) {
  if (unread_ > 0 && count > 0) Fetch(top, count);
  return pixels_ + static_cast<std::size_t>(top) * static_cast<std::size_t>(width_);
}

void TBitmap::Store::Fetch(int top, int count) {
  // Painting asks for rows at any time, so a failure is only reported, never thrown.
  const auto readAt = [this](std::size_t offset, std::size_t n, std::uint8_t* out) {
    return fd_.ReadAt(offset, out, n) == os::File::ReadAtResult::Complete;
  };
  const auto width = static_cast<std::size_t>(width_);
  const int end = std::min(top + count, height_);
  for (int row = std::max(top, 0); row < end;) {
    if (ready_[static_cast<std::size_t>(row)]) {
      ++row;
      continue;
    }
    int run = row + 1;
    while (run < end && !ready_[static_cast<std::size_t>(run)]) ++run;
    std::uint32_t* out = pixels_ + static_cast<std::size_t>(row) * width;
    if (!file_->DecodeRows(row, run - row, readAt, out)) {
      // The file changed under us: what it still holds can no longer be trusted to match.
      for (int y = 0; y < height_; ++y) {
        if (ready_[static_cast<std::size_t>(y)]) continue;
        std::fill_n(pixels_ + static_cast<std::size_t>(y) * width, width, OpaqueBlack);
      }
      unread_ = 0;
      CloseFile();
      return;
    }
    std::fill(ready_.begin() + row, ready_.begin() + run, true);
    unread_ -= run - row;
    row = run;
  }
  if (unread_ == 0) CloseFile();
}

void TBitmap::Store::CloseFile() {
  fd_.Close();
  file_.reset();
  ready_ = {};
}

}  // namespace platform
