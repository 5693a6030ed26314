// Windows only. 8-bit text to UTF-16: UTF-8 where the bytes are UTF-8, else the ANSI code page.
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "platform/caption_text.h"

namespace platform::win32 {
namespace {

// The longest prefix of at most `limit` bytes that ends between two UTF-8 sequences: a cut never
// falls before a continuation byte, of which a sequence has at most three.
std::size_t Utf8Cut(const char* bytes, std::size_t length, std::size_t limit) {
  if (length <= limit) return length;
  std::size_t cut = limit;
  while (cut > 0 && limit - cut < 3 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

// The same in the ANSI code page, where only a lead byte of a double-byte code page starts a
// character of two bytes; in single-byte code pages every byte is a character.
std::size_t AnsiCut(const char* bytes, std::size_t length, std::size_t limit) {
  if (length <= limit) return length;
  std::size_t cut = 0;
  while (cut < limit) {
    const std::size_t step = IsDBCSLeadByte(static_cast<BYTE>(bytes[cut])) ? 2 : 1;
    if (cut + step > limit) break;
    cut += step;
  }
  return cut;
}

}  // namespace

std::wstring ToWide(const std::string& text) {
  // Looking no further than one byte past the limit keeps a text of any length cheap.
  const char* bytes = text.data();
  const std::size_t scan = std::min(text.size(), MaxDrawnCaptionBytes + 1);
  const void* zero = std::memchr(bytes, 0, scan);
  const std::size_t length = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - bytes) : scan;
  std::size_t size = Utf8Cut(bytes, length, MaxDrawnCaptionBytes);
  UINT codePage = CP_UTF8;
  if (!IsValidUtf8(bytes, size)) {
    codePage = CP_ACP;
    size = AnsiCut(bytes, length, MaxDrawnCaptionBytes);
  }
  if (size == 0) return std::wstring();
  // MultiByteToWideChar: asked first for the number of UTF-16 units. Without
  // MB_ERR_INVALID_CHARS every input converts (a byte the code page lacks becomes its default
  // character), so with these arguments it cannot fail.
  const int count = static_cast<int>(size);
  const int units = MultiByteToWideChar(codePage, 0, bytes, count, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(codePage, 0, bytes, count, wide.data(), units);
  return wide;
}

}  // namespace platform::win32
