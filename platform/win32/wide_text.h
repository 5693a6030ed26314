// Windows only. The program's text as the UTF-16 the wide GDI and USER calls take.
#pragma once

#include <string>

namespace platform::win32 {

// UTF-8, as ToDisplayText makes it, in UTF-16. "&" has no meaning here; the call that draws the
// text decides.
std::wstring ToWide(const std::string& utf8);

}  // namespace platform::win32
