// Windows only. The ANSI code page to UTF-8, through UTF-16.
#include "os/code_page.h"

#include <windows.h>

namespace os {

std::optional<std::string> FromSystemCodePage(const char* bytes, std::size_t size) {
  if (size == 0) return std::string();
  // MultiByteToWideChar and WideCharToMultiByte: asked first for the size of their result.
  // Without MB_ERR_INVALID_CHARS every input converts (a byte the code page lacks becomes its
  // default character), so with these arguments neither can fail.
  const int count = static_cast<int>(size);
  const int units = MultiByteToWideChar(CP_ACP, 0, bytes, count, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes, count, wide.data(), units);
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

}  // namespace os
