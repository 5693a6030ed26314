// Windows only. UTF-8 to UTF-16.
#include "platform/win32/wide_text.h"

#include <windows.h>

namespace platform::win32 {

std::wstring ToWide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  // MultiByteToWideChar: asked first for the number of UTF-16 units. Without
  // MB_ERR_INVALID_CHARS every input converts, so with these arguments it cannot fail.
  const int count = static_cast<int>(utf8.size());
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), count, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), count, wide.data(), units);
  return wide;
}

}  // namespace platform::win32
