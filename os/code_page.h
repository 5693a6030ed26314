// Portable interface, implemented in os/linux and os/win32. Text in the system's own 8-bit code
// page, for bytes that are not UTF-8.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace os {

// The `size` bytes at `bytes` read in the system's ANSI code page, as UTF-8: on Windows the code
// page its non-Unicode programs use (1252 in the west, 932 in Japan, ...), every byte sequence
// converting to something. Nothing where the system has no such code page (Linux).
std::optional<std::string> FromSystemCodePage(const char* bytes, std::size_t size);

}  // namespace os
