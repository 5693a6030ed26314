// X11 only. Fontconfig's matches for the fonts the splash opens, kept between runs in the user's
// cache folder, so that a start whose font configuration has not changed since the last one
// draws its text without reading fontconfig's configuration first.
#pragma once

#include <X11/Xft/Xft.h>

#include <string>
#include <utility>
#include <vector>

namespace platform::x11 {

// Reads the kept matches, if the configuration they were made under is unchanged: the same
// fontconfig, the same environment it reads, and every configuration file and font folder it
// read with the modification time it had then (what fontconfig itself compares to know whether it
// is up to date). Needs no display. True when there are matches to use.
bool LoadFontMatches();

// The kept match for `family` at `pixelSize` under this display's Xft settings (its resources and
// its screen's size, which give the resolution), made anew from its text; null when there is
// none. The caller owns the pattern.
FcPattern* FindFontMatch(Display* display, const std::string& family, int pixelSize);

// A font's characters as ranges, first and last included, in ascending order.
using CharacterRanges = std::vector<std::pair<FcChar32, FcChar32>>;

// The kept match as FindFontMatch gives it, less its character set, whose parsing back is most of
// the cost of reading a match: the characters come as ranges in `characters` instead, and the
// glyphs kept with it (KeepGlyphs) in `glyphs`. Null, with both empty, where there is no kept match
// or its character set cannot be read. The display is given by its DisplayKey, so that nothing is
// asked of Xlib: this may run on any thread while no match or glyphs are being kept.
FcPattern* FindFontMatchForDrawing(const std::string& display, const std::string& family, int pixelSize,
                                   CharacterRanges& characters, std::string& glyphs);

// Keeps the glyphs a label drew in the kept match for `family` at `pixelSize` under the display
// whose DisplayKey is `display`, for the next start to draw without the font file (a line of text,
// as ClientFont::KeptGlyphs gives it). Nothing is kept without such a match; a new match for the
// same font drops them.
void KeepGlyphs(const std::string& display, const std::string& family, int pixelSize, const std::string& glyphs);
// What the kept matches are made under on this display: its resources and its screen's size.
std::string DisplayKey(Display* display);

// The ranges of fontconfig's text for a character set ("20-7e a0-2e9 2f3 ..."); false, with
// `ranges` empty, where the text is no such list in ascending order.
bool ParseCharacterRanges(const std::string& text, CharacterRanges& ranges);

// Keeps fontconfig's match for `family` at `pixelSize`, with the files its configuration came
// from; fontconfig must have been started. A cache that cannot be written is only a slower next
// start.
void KeepFontMatch(Display* display, const std::string& family, int pixelSize, FcPattern* match);

}  // namespace platform::x11
