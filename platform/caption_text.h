// Portable only. How a caption's bytes become the text that is drawn.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

struct DisplayText {
  std::string Utf8;                             // what is drawn
  std::size_t UnderlineBegin = std::string::npos;  // byte range in Utf8 of the underlined character
  std::size_t UnderlineEnd = std::string::npos;
};

// Longest caption prefix that is ever drawn: no label is wider than the 16-bit coordinates of the
// display, and no font draws that many glyphs in fewer bytes.
constexpr std::size_t MaxDrawnCaptionBytes = 64 * 1024;

enum class Accelerators { Shown, Literal };

// Cuts at the first zero byte, applies the accelerator rule when asked ("&" is not drawn and
// underlines the next character, "&&" draws one "&") and turns the bytes into UTF-8: valid UTF-8
// stays as it is; otherwise the text is read in the system's own code page where it has one
// (Windows' ANSI code page), else each byte that is not part of a UTF-8 sequence as
// Windows-1252, so any text can be drawn. Control
// bytes are kept; the font decides how they look. Only the first MaxDrawnCaptionBytes are read.
DisplayText ToDisplayText(const std::string& caption, Accelerators accelerators = Accelerators::Shown);

// Whether the `size` bytes at `bytes` are well-formed UTF-8 throughout: no overlong forms, no
// surrogates, nothing past U+10FFFF, no sequence cut short.
bool IsValidUtf8(const char* bytes, std::size_t size);

}  // namespace platform
