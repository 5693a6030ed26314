// X11 only. Label glyphs rasterised and blended here, as Xft and RENDER would.
#include "platform/x11/client_font.h"

#include <fontconfig/fcfreetype.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace platform::x11 {
namespace {

FT_Library Library() {
  static FT_Library const library = [] {
    FT_Library made = nullptr;
    return FT_Init_FreeType(&made) == 0 ? made : nullptr;
  }();
  return library;
}

template <typename T>
T Get(FcResult (*get)(const FcPattern*, const char*, int, T*), const FcPattern* pattern, const char* name,
      T otherwise) {
  T value{};
  return get(pattern, name, 0, &value) == FcResultMatch ? value : otherwise;
}

// Fixed-point 26.6 as FreeType's metrics are.
constexpr long Round26(long v) { return (v + 32) & -64; }
constexpr long Trunc26(long v) { return v >> 6; }

// RENDER's product of two 8-bit values, rounded as the server's pixel code rounds it.
inline std::uint32_t Multiply(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t t = a * b + 0x80;
  return (t + (t >> 8)) >> 8;
}

}  // namespace

std::unique_ptr<ClientFont> ClientFont::Open(FcPattern* pattern, CharacterRanges characters) {
  FT_Library library = Library();
  if (!library || !pattern) return nullptr;
  FcChar8* file = nullptr;
  if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch || !file) return nullptr;
  const int index = Get<int>(FcPatternGetInteger, pattern, FC_INDEX, 0);
  double pixelSize = 0;
  if (FcPatternGetDouble(pattern, FC_PIXEL_SIZE, 0, &pixelSize) != FcResultMatch || !(pixelSize > 0)) return nullptr;
  const double aspect = Get<double>(FcPatternGetDouble, pattern, FC_ASPECT, 1.0);

  // What Xft would do otherwise than this does: sub-pixel glyphs, transforms, emboldening,
  // vertical text, char cells clipped to their box.
  const bool antialias = Get<FcBool>(FcPatternGetBool, pattern, FC_ANTIALIAS, FcTrue);
  const int rgba = Get<int>(FcPatternGetInteger, pattern, FC_RGBA, FC_RGBA_UNKNOWN);
  if (antialias && rgba != FC_RGBA_UNKNOWN && rgba != FC_RGBA_NONE) return nullptr;
  FcMatrix* matrix = nullptr;
  if (FcPatternGetMatrix(pattern, FC_MATRIX, 0, &matrix) == FcResultMatch &&
      (matrix->xx != 1 || matrix->xy != 0 || matrix->yx != 0 || matrix->yy != 1))
    return nullptr;
  if (FcPatternGetMatrix(pattern, FC_MATRIX, 1, &matrix) == FcResultMatch) return nullptr;
  if (Get<FcBool>(FcPatternGetBool, pattern, FC_EMBOLDEN, FcFalse)) return nullptr;
  if (Get<FcBool>(FcPatternGetBool, pattern, FC_VERTICAL_LAYOUT, FcFalse)) return nullptr;
  const int charWidth = Get<int>(FcPatternGetInteger, pattern, FC_CHAR_WIDTH, 0);
  const int spacing = charWidth ? FC_MONO : Get<int>(FcPatternGetInteger, pattern, FC_SPACING, FC_PROPORTIONAL);
  if (spacing >= FC_CHARCELL) return nullptr;

  std::unique_ptr<ClientFont> font(new ClientFont);
  if (FT_New_Face(library, reinterpret_cast<const char*>(file), index, &font->face_) != 0) {
    font->face_ = nullptr;
    return nullptr;
  }
  FT_Face face = font->face_;
  if (!FT_IS_SCALABLE(face) || FT_HAS_COLOR(face)) return nullptr;
  const auto ysize = static_cast<FT_F26Dot6>(pixelSize * 64.0);
  const auto xsize = static_cast<FT_F26Dot6>(pixelSize * aspect * 64.0);
  if (FT_Set_Char_Size(face, xsize, ysize, 0, 0) != 0) return nullptr;

  // Xft's glyph loading flags for such a font.
  const bool embeddedBitmaps = Get<FcBool>(FcPatternGetBool, pattern, "embeddedbitmap", FcFalse);
  const bool hinting = Get<FcBool>(FcPatternGetBool, pattern, FC_HINTING, FcTrue);
  const int hintStyle = Get<int>(FcPatternGetInteger, pattern, FC_HINT_STYLE, FC_HINT_FULL);
  std::int32_t flags = FT_LOAD_DEFAULT | FT_LOAD_COLOR;
  if (!embeddedBitmaps && antialias) flags |= FT_LOAD_NO_BITMAP;
  if (!hinting || hintStyle == FC_HINT_NONE) flags |= FT_LOAD_NO_HINTING;
  if (antialias) {
    if (FC_HINT_NONE < hintStyle && hintStyle < FC_HINT_FULL) flags |= FT_LOAD_TARGET_LIGHT;
  } else {
    flags |= FT_LOAD_TARGET_MONO;
  }
  if (Get<FcBool>(FcPatternGetBool, pattern, FC_AUTOHINT, FcFalse)) flags |= FT_LOAD_FORCE_AUTOHINT;
  if (!Get<FcBool>(FcPatternGetBool, pattern, FC_GLOBAL_ADVANCE, FcTrue)) flags |= FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH;
  font->loadFlags_ = flags;
  font->antialias_ = antialias;
  font->monospace_ = spacing >= FC_MONO;
  font->ascent_ = static_cast<int>(face->size->metrics.ascender >> 6);
  font->descent_ = -static_cast<int>(face->size->metrics.descender >> 6);
  font->maxAdvance_ = charWidth ? charWidth : static_cast<int>(face->size->metrics.max_advance >> 6);
  FcCharSet* charset = nullptr;
  if (!characters.empty()) {
    font->characters_ = std::move(characters);
  } else if (FcPatternGetCharSet(pattern, FC_CHARSET, 0, &charset) == FcResultMatch && charset) {
    font->charset_ = FcCharSetCopy(charset);
  }
  return font;
}

ClientFont::~ClientFont() {
  if (charset_) FcCharSetDestroy(charset_);
  if (face_) FT_Done_Face(face_);
}

const ClientFont::Glyph& ClientFont::GlyphFor(FcChar32 c) {
  const auto found = glyphs_.find(c);
  if (found != glyphs_.end()) return found->second;
  Glyph& glyph = glyphs_[c];
  if (charset_ && !FcCharSetHasChar(charset_, c)) return glyph;
  if (!characters_.empty()) {
    const auto range = std::upper_bound(characters_.begin(), characters_.end(), c,
                                        [](FcChar32 value, const auto& r) { return value < r.first; });
    if (range == characters_.begin() || std::prev(range)->second < c) return glyph;
  }
  const FT_UInt index = FcFreeTypeCharIndex(face_, c);
  if (index == 0) return glyph;
  FT_Error error = FT_Load_Glyph(face_, index, loadFlags_);
  // As Xft does: a glyph with no outline is taken as a bitmap rather than left out.
  if (error && (loadFlags_ & FT_LOAD_NO_BITMAP)) error = FT_Load_Glyph(face_, index, loadFlags_ & ~FT_LOAD_NO_BITMAP);
  if (error) return glyph;
  FT_GlyphSlot slot = face_->glyph;
  if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
      FT_Render_Glyph(slot, antialias_ ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0)
    return glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) return glyph;
  glyph.Left = slot->bitmap_left;
  glyph.Top = slot->bitmap_top;
  glyph.Width = static_cast<int>(bitmap.width);
  glyph.Rows = static_cast<int>(bitmap.rows);
  glyph.Advance = monospace_ ? maxAdvance_ : static_cast<int>(Trunc26(Round26(slot->advance.x)));
  glyph.Coverage.assign(static_cast<std::size_t>(glyph.Width) * static_cast<std::size_t>(glyph.Rows), 0);
  const unsigned char* row = bitmap.buffer;
  if (bitmap.pitch < 0) row -= static_cast<std::ptrdiff_t>(bitmap.pitch) * (glyph.Rows - 1);
  for (int y = 0; y < glyph.Rows; ++y, row += bitmap.pitch) {
    std::uint8_t* out = glyph.Coverage.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(glyph.Width);
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
      std::memcpy(out, row, static_cast<std::size_t>(glyph.Width));
    } else {
      for (int x = 0; x < glyph.Width; ++x) out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 0xFF : 0;
    }
  }
  glyph.Usable = true;
  return glyph;
}

bool ClientFont::Draws(FcChar32 c) { return GlyphFor(c).Usable; }

int ClientFont::Advance(FcChar32 c) { return GlyphFor(c).Advance; }

void ClientFont::Draw(const PixelBand& band, const TRect& clip, int x, int baseline,
                      const std::vector<FcChar32>& chars, TColor colour) {
  const TRect area = Intersection(clip, band.Area);
  if (area.Empty()) return;
  std::vector<std::uint8_t> mask(static_cast<std::size_t>(area.Width) * static_cast<std::size_t>(area.Height), 0);
  int pen = x;
  for (const FcChar32 c : chars) {
    const Glyph& glyph = GlyphFor(c);
    const int left = pen + glyph.Left, top = baseline - glyph.Top;
    pen += glyph.Advance;
    const int x0 = std::max(left, area.Left), x1 = std::min(left + glyph.Width, area.Left + area.Width);
    const int y0 = std::max(top, area.Top), y1 = std::min(top + glyph.Rows, area.Top + area.Height);
    for (int y = y0; y < y1; ++y) {
      const std::uint8_t* in = glyph.Coverage.data() + static_cast<std::size_t>(y - top) * glyph.Width;
      std::uint8_t* out = mask.data() + static_cast<std::size_t>(y - area.Top) * area.Width;
      for (int px = x0; px < x1; ++px) {
        // Glyphs that overlap add up, to full coverage at most.
        const unsigned sum = out[px - area.Left] + in[px - left];
        out[px - area.Left] = static_cast<std::uint8_t>(std::min(sum, 255u));
      }
    }
  }
  const std::uint32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
  for (int y = area.Top; y < area.Top + area.Height; ++y) {
    const std::uint8_t* m = mask.data() + static_cast<std::size_t>(y - area.Top) * area.Width;
    std::uint32_t* pixels = band.Pixels + static_cast<std::size_t>(y - band.Area.Top) * band.Stride;
    for (int px = area.Left; px < area.Left + area.Width; ++px) {
      const std::uint32_t coverage = m[px - area.Left];
      if (coverage == 0) continue;
      std::uint32_t& pixel = pixels[px - band.Area.Left];
      if (coverage == 0xFF) {
        pixel = 0xFF000000 | colour;
        continue;
      }
      // The colour through the mask, over what is there.
      const std::uint32_t rest = 0xFF - coverage;
      const auto blend = [&](std::uint32_t source, int shift) {
        return std::min<std::uint32_t>(0xFF, Multiply(source, coverage) + Multiply((pixel >> shift) & 0xFF, rest));
      };
      pixel = (pixel & 0xFF000000) | blend(r, 16) << 16 | blend(g, 8) << 8 | blend(b, 0);
    }
  }
}

}  // namespace platform::x11
