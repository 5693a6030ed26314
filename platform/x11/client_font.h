// X11 only. A label's font rasterised here with FreeType exactly as Xft rasterises it, and blended
// into a band of the window's pixels exactly as the X server's RENDER blends Xft's glyphs, so that
// a label can be composed in our own memory: no font is opened on the server and nothing is asked
// of RENDER before the first frame. Only what this does the way Xft does is taken (grey or one-bit
// glyphs of a scalable face, without a transform, emboldening or sub-pixel order); anything else
// stays with Xft.
#pragma once

#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes.h"
#include "platform/graphics.h"
#include "platform/x11/font_match_cache.h"

struct FT_FaceRec_;

namespace platform::x11 {

// Pixels 0x??RRGGBB, `Stride` words a row; the top-left one is at `Area`'s top-left corner, in
// the coordinates text is placed in.
struct PixelBand {
  std::uint32_t* Pixels;
  int Stride;
  TRect Area;
};

class ClientFont {
 public:
  // The font fontconfig's match `pattern` describes, as Xft would open it; null where Xft would
  // draw it in a way this does not. The pattern stays the caller's. Its characters are those of
  // its character set, or `characters` where that is given instead. `kept` is what KeptGlyphs
  // gave for the same match at an earlier start: where this FreeType made them from the font file
  // as it is now, those glyphs are taken as they are, and the file is opened only for others.
  static std::unique_ptr<ClientFont> Open(FcPattern* pattern, CharacterRanges characters = {},
                                          const std::string& kept = {});
  ~ClientFont();
  ClientFont(const ClientFont&) = delete;
  ClientFont& operator=(const ClientFont&) = delete;

  int Ascent() const { return ascent_; }
  int Descent() const { return descent_; }

  // Whether the font draws `c` itself (Xft would take no fallback font for it) in a form this
  // blends as Xft's would be.
  bool Draws(FcChar32 c);
  // Xft's advance for `c`, which Draws.
  int Advance(FcChar32 c);

  // Blends the glyphs of `chars` (all of which Draws), the first one's origin at x on `baseline`,
  // in `colour` over `band`, within `clip`: the glyphs are summed into one coverage mask first, as
  // RENDER does with Xft's glyph format, then the colour goes over the pixels through it.
  void Draw(const PixelBand& band, const TRect& clip, int x, int baseline, const std::vector<FcChar32>& chars,
            TColor colour);

  // The glyphs made so far, as one line of text for Open to take again (see there); empty where
  // there are none, or too many to be worth keeping.
  std::string KeptGlyphs() const;
  // Whether glyphs have been made from the font file since the font was opened or last kept.
  bool HasNewGlyphs() const { return newGlyphs_; }
  void GlyphsKept() { newGlyphs_ = false; }
  // Whether the font file has been opened (it is not while kept glyphs serve).
  bool FileOpened() const { return face_ != nullptr; }

 private:
  struct Glyph {
    bool Usable = false;
    int Left = 0, Top = 0;  // the bitmap's top-left corner from the origin, y upwards
    int Width = 0, Rows = 0;
    int Advance = 0;
    std::vector<std::uint8_t> Coverage;  // Width x Rows, 0 to 255
  };
  ClientFont() = default;
  const Glyph& GlyphFor(FcChar32 c);
  // Opens the font file at the match's size; false where it cannot be drawn here.
  bool OpenFace();
  // Takes the kept glyphs where they were made from this file by this FreeType.
  bool TakeKept(const std::string& kept);
  // What glyphs are made by: FreeType's version and the font file's time and size.
  std::string MadeBy() const;

  std::string file_;
  int index_ = 0;
  double pixelSize_ = 0, aspect_ = 1;
  int charWidth_ = 0;
  bool faceTried_ = false;  // opened, or found not to open
  bool keptMetrics_ = false;
  bool newGlyphs_ = false;
  FT_FaceRec_* face_ = nullptr;
  // The match's characters, which decide what Xft takes a fallback font for.
  FcCharSet* charset_ = nullptr;
  CharacterRanges characters_;
  std::int32_t loadFlags_ = 0;
  bool antialias_ = true;
  bool monospace_ = false;
  int ascent_ = 0, descent_ = 0, maxAdvance_ = 0;
  std::map<FcChar32, Glyph> glyphs_;
};

}  // namespace platform::x11
