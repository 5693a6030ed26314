// Portable only, over os/. Where a TBitmap's pixels live: decoded whole, or read from the file row by row
// as they are first asked for.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/bitmap.h"
#include "platform/bitmap_stretch.h"
#include "platform/bmp_decoder.h"
#include "os/file.h"

namespace platform {

class TBitmap::Store {
 public:
  explicit Store(DecodedBitmap&& decoded);
  // Rows are read through `fd`, the open file of `file`, when first needed.
  Store(BmpFile&& file, os::File&& fd);
  // Rows are resampled from `source`'s, which is read as they are made.
  Store(std::shared_ptr<Store> source, int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }

  // Rows [top, top + count), read first where they are not yet; the range is within the picture.
  const std::uint32_t* Rows(int top, int count);
  // The same rows for one look (TBitmap::RowsOnce): read into a buffer of their own and left
  // unread, where none of them has been read yet; else as Rows gives them.
  const std::uint32_t* RowsOnce(int top, int count);

 private:
  void AllocatePending();
  // Decodes rows [top, top + count) from the file into `out`; false where it cannot be read.
  bool Decode(int top, int count, std::uint32_t* out);
  void Fetch(int top, int count);
  void Make(int top, int count);
  // Calls fill(row, end) for each run [row, end) of rows in [top, top + count) not yet ready, and
  // marks it ready; stops at the first run it fails, false.
  template <typename Fill>
  bool FillUnread(int top, int count, Fill fill);
  void CloseFile();

  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> decoded_;
  // Left uninitialised: every row is written before it is first handed out, and zeroing a large
  // picture up front would cost as much as decoding it.
  std::unique_ptr<std::uint32_t[]> pending_;
  std::uint32_t* pixels_ = nullptr;
  std::optional<BmpFile> file_;
  os::File fd_;
  std::shared_ptr<Store> source_;
  std::unique_ptr<BitmapStretch> stretch_;
  std::vector<bool> ready_;  // by row, while the file is open or the source still needed
  int unread_ = 0;
  // The rows of the last look, reused by the next; left uninitialised, as pending_ is.
  std::unique_ptr<std::uint32_t[]> once_;
  std::size_t onceSize_ = 0;
};

}  // namespace platform
