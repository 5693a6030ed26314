// Windows only. The program's 8-bit text as the UTF-16 the wide GDI and USER calls take.
#pragma once

#include <string>

namespace platform::win32 {

// The text's bytes up to the first zero byte, at most MaxDrawnCaptionBytes of them and never cut
// inside a character, in UTF-16: read as UTF-8 when they are valid UTF-8, else in the ANSI code
// page, so any text converts. "&" has no meaning here; the call that draws the text decides.
std::wstring ToWide(const std::string& text);

}  // namespace platform::win32
