// Portable only. How much of a caption a label measures: no more than its window can show.
#include "platform/label_measure.h"

namespace platform {
namespace {

// Whether the byte begins a UTF-8 sequence: DisplayText is well formed, so these are the places
// a prefix may end.
bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

// Enough for any label that fits its window in one go; longer captions are the rare case.
constexpr std::size_t FirstPrefix = 64;

}  // namespace

DisplayText CaptionPrefix(const DisplayText& text, std::size_t characters) {
  std::size_t end = 0, counted = 0;
  while (end < text.Utf8.size()) {
    if (StartsCharacter(text.Utf8[end]) && counted++ == characters) break;
    ++end;
  }
  DisplayText prefix;
  prefix.Utf8 = text.Utf8.substr(0, end);
  if (text.UnderlineEnd != std::string::npos && text.UnderlineEnd <= end) {
    prefix.UnderlineBegin = text.UnderlineBegin;
    prefix.UnderlineEnd = text.UnderlineEnd;
  }
  return prefix;
}

TextExtent MeasureWithin(const DisplayText& text, int room,
                         const std::function<TextExtent(const DisplayText&)>& measure) {
  for (std::size_t characters = FirstPrefix;; characters *= 2) {
    const DisplayText prefix = CaptionPrefix(text, characters);
    if (prefix.Utf8.size() == text.Utf8.size()) return measure(text);
    const TextExtent extent = measure(prefix);
    if (extent.Width >= room) return extent;
  }
}

}  // namespace platform
