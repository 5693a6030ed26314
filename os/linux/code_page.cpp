// Linux only. Linux has no ANSI code page of its own: the caller chooses how to read such bytes.
#include "os/code_page.h"

namespace os {

std::optional<std::string> FromSystemCodePage(const char*, std::size_t) { return std::nullopt; }

}  // namespace os
