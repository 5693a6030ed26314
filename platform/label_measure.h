// Portable only. How much of a caption a label measures: no more than its window can show.
#pragma once

#include <cstddef>
#include <functional>

#include "platform/caption_text.h"
#include "platform/graphics.h"

namespace platform {

// The first `characters` characters of `text`, its underline kept where it lies within them.
DisplayText CaptionPrefix(const DisplayText& text, std::size_t characters);

// The extent of `text` as `measure` gives it, measured no further than `room` pixels need: the
// text's own when it is narrower than `room`, else that of a prefix at least `room` wide. A
// window shows no more of a label than its width, so the rest of a long caption is never
// measured, nor its fallback fonts looked up. Prefixes double from a few dozen characters, so
// what is measured in all is at most about twice the part that fills the room.
TextExtent MeasureWithin(const DisplayText& text, int room,
                         const std::function<TextExtent(const DisplayText&)>& measure);

}  // namespace platform
