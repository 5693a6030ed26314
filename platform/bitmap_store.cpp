// Portable only, over os/. Where a TBitmap's pixels live.
#include "platform/bitmap_store.h"

#include <algorithm>
#include <new>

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
  AllocatePending();
}

TBitmap::Store::Store(std::shared_ptr<Store> source, int width, int height)
    : width_(width),
      height_(height),
      source_(std::move(source)),
      stretch_(std::make_unique<BitmapStretch>(source_->Width(), source_->Height(), width, height)),
      ready_(static_cast<std::size_t>(height_), false),
      unread_(height_) {
  AllocatePending();
}

// Left uninitialised: every row is written before it is first handed out.
void TBitmap::Store::AllocatePending() {
  const std::size_t count = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  pending_.reset(new std::uint32_t[count]);
  pixels_ = pending_.get();
}

const std::uint32_t* TBitmap::Store::Rows(int top, int count) {
  if (unread_ > 0 && count > 0) Fetch(top, count);
  return pixels_ + static_cast<std::size_t>(top) * static_cast<std::size_t>(width_);
}

const std::uint32_t* TBitmap::Store::RowsOnce(int top, int count) {
  // A look of more than a few strips (a picture of very long rows) would take memory of its own
  // beside the picture's, which was had when it loaded: such rows are kept at once.
  constexpr std::size_t LookMost = std::size_t{1} << 18;
  const std::size_t size = static_cast<std::size_t>(width_) * static_cast<std::size_t>(std::max(count, 0));
  if (!file_ || size == 0 || size > LookMost ||
      std::any_of(ready_.begin() + top, ready_.begin() + top + count, [](bool ready) { return ready; }))
    return Rows(top, count);
  // Taking the picture's own memory costs more than decoding it: a first frame sent through one
  // strip reaches the screen sooner.
  if (size > onceSize_) {
    once_.reset(new (std::nothrow) std::uint32_t[size]);
    onceSize_ = once_ ? size : 0;
    if (!once_) return Rows(top, count);
  }
  if (Decode(top, count, once_.get())) return once_.get();
  // Reading them to keep fails the same way, which is handled there.
  return Rows(top, count);
}

bool TBitmap::Store::Decode(int top, int count, std::uint32_t* out) {
  // Painting asks for rows at any time, so a failure is only reported, never thrown.
  const auto readAt = [this](std::size_t offset, std::size_t n, std::uint8_t* bytes) {
    return fd_.ReadAt(offset, bytes, n) == os::File::ReadAtResult::Complete;
  };
  return file_->DecodeRows(top, count, readAt, out);
}

template <typename Fill>
bool TBitmap::Store::FillUnread(int top, int count, Fill fill) {
  const auto width = static_cast<std::size_t>(width_);
  const int end = std::min(top + count, height_);
  for (int row = std::max(top, 0); row < end;) {
    if (ready_[static_cast<std::size_t>(row)]) {
      ++row;
      continue;
    }
    int run = row + 1;
    while (run < end && !ready_[static_cast<std::size_t>(run)]) ++run;
    // The run's memory is taken just before it is written, so the first rows need not wait for
    // the whole picture's.
    os::PrepareForWriting(pixels_ + static_cast<std::size_t>(row) * width,
                          static_cast<std::size_t>(run - row) * width * sizeof(std::uint32_t));
    if (!fill(row, run)) return false;
    std::fill(ready_.begin() + row, ready_.begin() + run, true);
    unread_ -= run - row;
    row = run;
  }
  return true;
}

void TBitmap::Store::Fetch(int top, int count) {
  if (stretch_) return Make(top, count);
  const auto width = static_cast<std::size_t>(width_);
  const bool read = FillUnread(top, count, [&](int row, int end) {
    return Decode(row, end - row, pixels_ + static_cast<std::size_t>(row) * width);
  });
  if (!read) {
    // The file changed under us: what it still holds can no longer be trusted to match.
    for (int y = 0; y < height_; ++y) {
      if (ready_[static_cast<std::size_t>(y)]) continue;
      std::fill_n(pixels_ + static_cast<std::size_t>(y) * width, width, OpaqueBlack);
    }
    unread_ = 0;
  }
  if (unread_ == 0) CloseFile();
}

void TBitmap::Store::Make(int top, int count) {
  const auto width = static_cast<std::size_t>(width_);
  FillUnread(top, count, [&](int row, int end) {
    // The source's rows are asked for together first, so that a file behind them is read in one go.
    int first = 0, last = 0;
    stretch_->SourceRows(row, end - row, first, last);
    source_->Rows(first, last - first);
    stretch_->MakeRows(row, end - row, [this](int sourceRow) { return source_->Rows(sourceRow, 1); },
                       pixels_ + static_cast<std::size_t>(row) * width);
    return true;
  });
  if (unread_ == 0) {
    stretch_.reset();
    source_.reset();
    ready_ = {};
  }
}

void TBitmap::Store::CloseFile() {
  fd_.Close();
  file_.reset();
  ready_ = {};
  once_.reset();
  onceSize_ = 0;
}

}  // namespace platform
