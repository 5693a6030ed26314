// Portable only. Caption bytes to drawable UTF-8.
#include "platform/caption_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "os/code_page.h"

namespace platform {
namespace {

// Windows-1252 for 0x80..0x9F; its five unassigned bytes keep their C1 code point.
constexpr char32_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Length of the well-formed UTF-8 sequence at s (no overlongs, no surrogates, at most U+10FFFF),
// or 0 when the bytes there are not one.
std::size_t Utf8SequenceLength(const unsigned char* s, std::size_t available) {
  const unsigned char b = s[0];
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (available < length || s[1] < low || s[1] > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if ((s[i] & 0xC0) != 0x80) return 0;
  return length;
}

}  // namespace

DisplayText ToDisplayText(const std::string& caption, Accelerators accelerators) {
  const std::size_t limit = std::min(MaxDrawnCaptionBytes, caption.size());
  auto* bytes = reinterpret_cast<const unsigned char*>(caption.data());
  const void* zero = std::memchr(bytes, 0, limit);
  const std::size_t end = zero ? static_cast<const unsigned char*>(zero) - bytes : limit;

  // Bytes that are not UTF-8 throughout are read in the system's own code page where it has one
  // (Windows); the accelerator rule applies to the result, "&" being the same in every code page.
  std::optional<std::string> converted;
  if (!IsValidUtf8(caption.data(), end)) converted = os::FromSystemCodePage(caption.data(), end);
  const std::string& source = converted ? *converted : caption;
  const std::size_t size = converted ? converted->size() : end;
  if (converted) bytes = reinterpret_cast<const unsigned char*>(converted->data());

  DisplayText text;
  text.Utf8.reserve(size);
  bool underlineNext = false;
  for (std::size_t i = 0; i < size;) {
    if (bytes[i] == '&' && accelerators == Accelerators::Shown) {
      if (i + 1 < size && bytes[i + 1] == '&') {
        i += 1;  // "&&": the second one is drawn below as an ordinary character
      } else {
        underlineNext = text.UnderlineBegin == std::string::npos;
        i += 1;
        continue;
      }
    }
    const std::size_t start = text.Utf8.size();
    if (const std::size_t n = Utf8SequenceLength(bytes + i, size - i)) {
      text.Utf8.append(source, i, n);
      i += n;
    } else {
      const unsigned char b = bytes[i++];
      AppendUtf8(text.Utf8, b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80] : char32_t{b});
    }
    if (underlineNext) {
      text.UnderlineBegin = start;
      text.UnderlineEnd = text.Utf8.size();
      underlineNext = false;
    }
  }
  return text;
}

bool IsValidUtf8(const char* bytes, std::size_t size) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < size;) {
    const std::size_t n = Utf8SequenceLength(s + i, size - i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

}  // namespace platform
