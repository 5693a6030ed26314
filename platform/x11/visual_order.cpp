// X11 only. Right-to-left scripts in the order they are drawn.
#include "platform/x11/visual_order.h"

#include <algorithm>

#include "platform/x11/fribidi_library.h"

namespace platform::x11 {
namespace {

// The marks and embeddings that steer the order; they have no look of their own.
bool IsDirectionControl(FcChar32 c) {
  return c == 0x200E || c == 0x200F || c == 0x061C || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Hebrew, Arabic, Syriac, Thaana, NKo and their neighbours, their presentation forms, and the
// historic right-to-left scripts above the BMP; and the direction controls, which only the
// reordering leaves out. Text without any of them is drawn as it is written.
bool NeedsReordering(FcChar32 c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
         (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF) || IsDirectionControl(c);
}

void Identity(std::size_t size, std::vector<std::size_t>* logical) {
  if (!logical) return;
  logical->resize(size);
  for (std::size_t i = 0; i < size; ++i) (*logical)[i] = i;
}

// The written order, less the direction controls, which have no look of their own.
std::vector<FcChar32> WithoutControls(const std::vector<FcChar32>& chars, std::vector<std::size_t>* logical) {
  std::vector<FcChar32> shown;
  shown.reserve(chars.size());
  if (logical) logical->clear();
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (IsDirectionControl(chars[i])) continue;
    shown.push_back(chars[i]);
    if (logical) logical->push_back(i);
  }
  return shown;
}

}  // namespace

std::vector<FcChar32> VisualOrder(const std::vector<FcChar32>& chars, std::vector<std::size_t>* logical) {
  // Only text that needs FriBidi loads it.
  if (std::none_of(chars.begin(), chars.end(), NeedsReordering)) return VisualOrder(chars, logical, nullptr);
  return VisualOrder(chars, logical, FriBidiLibrary::Shared());
}

std::vector<FcChar32> VisualOrder(const std::vector<FcChar32>& chars, std::vector<std::size_t>* logical,
                                  const FriBidiLibrary* fribidi) {
  if (std::none_of(chars.begin(), chars.end(), NeedsReordering)) {
    Identity(chars.size(), logical);
    return chars;
  }
  if (!fribidi) return WithoutControls(chars, logical);
  using Library = FriBidiLibrary;
  const auto length = static_cast<Library::StrIndex>(chars.size());
  std::vector<Library::Char> visual(chars.size());
  std::vector<Library::StrIndex> visualToLogical(chars.size());
  // The paragraph takes the direction of its first strong character, as a plain label would.
  Library::ParType direction = Library::ParagraphOfFirstStrong;
  if (!fribidi->Log2vis()(chars.data(), length, &direction, visual.data(), nullptr, visualToLogical.data(),
                          nullptr)) {
    return WithoutControls(chars, logical);
  }
  std::vector<FcChar32> shown;
  shown.reserve(visual.size());
  if (logical) logical->clear();
  for (std::size_t i = 0; i < visual.size(); ++i) {
    if (IsDirectionControl(visual[i])) continue;
    shown.push_back(visual[i]);
    if (logical) logical->push_back(static_cast<std::size_t>(visualToLogical[i]));
  }
  return shown;
}

}  // namespace platform::x11
