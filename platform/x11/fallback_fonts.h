// X11 only. Fonts that stand in for a label's font where it has no glyph for a character.
#pragma once

#include <X11/Xft/Xft.h>

namespace platform::x11 {

// The font that draws `c` with `font`'s family and size: `font` itself when it has the glyph;
// else the first font of fontconfig's sorted fallbacks for that family that has it, opened at the
// same pixel size; else `font` again, which then draws its missing-glyph box. The fallbacks are
// sorted only the first time a glyph is missing, so text the font covers costs nothing more.
XftFont* FontForChar(XftFont* font, FcChar32 c);

}  // namespace platform::x11
