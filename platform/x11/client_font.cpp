// X11 only. Label glyphs rasterised and blended here, as Xft and RENDER would.
#include "platform/x11/client_font.h"

#include <fontconfig/fcfreetype.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

namespace platform::x11 {
namespace {

// One FreeType library for the whole process, made on the first call. If FT_Init_FreeType fails,
// it is null from then on, and OpenFace and MadeBy then fail rather than retry.
FT_Library Library() {
  static FT_Library const library = [] {
    FT_Library made = nullptr;
    return FT_Init_FreeType(&made) == 0 ? made : nullptr;
  }();
  return library;
}

// The first value (index 0) of the property `name`, read through the given fontconfig getter. Any
// result but FcResultMatch, such as a missing property or one of another type, gives `otherwise`.
template <typename T>
T Get(FcResult (*get)(const FcPattern*, const char*, int, T*), const FcPattern* pattern, const char* name,
      T otherwise) {
  T value{};
  return get(pattern, name, 0, &value) == FcResultMatch ? value : otherwise;
}

// Fixed-point 26.6 as FreeType's metrics are.
constexpr long Round26(long v) { return (v + 32) & -64; }
// Whole pixels of a 26.6 value. With Round26 first, an advance of 600 (9.375 px) becomes (600 +
// 32) & -64 = 576, which is 9; 616 (9.625 px) becomes 640, which is 10.
constexpr long Trunc26(long v) { return v >> 6; }

// RENDER's product of two 8-bit values, rounded as the server's pixel code rounds it.
inline std::uint32_t Multiply(std::uint32_t a, std::uint32_t b) {
  // a × b / 255, rounded to nearest. For 128 and 128: t = 16512, t >> 8 = 64, and (16512 + 64) >>
  // 8 = 64, where 16384 / 255 ≈ 64.25. For 255 and 255 it gives 255 exactly.
  const std::uint32_t t = a * b + 0x80;
  return (t + (t >> 8)) >> 8;
}

// A label's first frame needs its caption's glyphs; far more than this is not worth a file's room.
constexpr std::size_t MostKeptGlyphs = 512;
// Bounds of what a glyph of a label's font can be, so that a damaged file cannot ask for more.
constexpr int MostGlyphSide = 1024, MostGlyphPixels = 1 << 16, MostOffset = 1 << 14;

// Lower case only, so the coverage KeptGlyphs writes is what HexValue reads back.
constexpr char HexDigits[] = "0123456789abcdef";

// -1 for anything but 0-9 and a-f, upper-case letters included, which makes TakeKept refuse the
// whole text.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads the whole of `text` as one decimal (or, with base 16, hex) number within [least, most].
template <typename T>
bool ReadNumber(std::string_view text, T least, T most, T& value, int base = 10) {
  // The end check demands that every character is consumed, so "12x" fails. A value too large for
  // T fails through from_chars's error. For an unsigned T, a leading '-' fails as well.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size() && !text.empty() && value >= least &&
         value <= most;
}

// There is always at least one part. An empty text gives one empty part, and adjacent or trailing
// separators give empty parts: "a,,b" splits into "a", "", "b".
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t end = text.find(separator);
    parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

}  // namespace

std::unique_ptr<ClientFont> ClientFont::Open(FcPattern* pattern, CharacterRanges characters, const std::string& kept) {
  if (!pattern) return nullptr;
  FcChar8* file = nullptr;
  if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch || !file) return nullptr;
  double pixelSize = 0;
  // Written as !(pixelSize > 0) so that a NaN size is refused too.
  if (FcPatternGetDouble(pattern, FC_PIXEL_SIZE, 0, &pixelSize) != FcResultMatch || !(pixelSize > 0)) return nullptr;

  // What Xft would do otherwise than this does: sub-pixel glyphs, transforms, emboldening,
  // vertical text, char cells clipped to their box.
  const bool antialias = Get<FcBool>(FcPatternGetBool, pattern, FC_ANTIALIAS, FcTrue);
  const int rgba = Get<int>(FcPatternGetInteger, pattern, FC_RGBA, FC_RGBA_UNKNOWN);
  // Antialiased text with a sub-pixel order would be drawn in LCD form, which this does not make.
  if (antialias && rgba != FC_RGBA_UNKNOWN && rgba != FC_RGBA_NONE) return nullptr;
  FcMatrix* matrix = nullptr;
  // Only an identity matrix is allowed as the first value.
  if (FcPatternGetMatrix(pattern, FC_MATRIX, 0, &matrix) == FcResultMatch &&
      (matrix->xx != 1 || matrix->xy != 0 || matrix->yx != 0 || matrix->yy != 1))
    return nullptr;
  // A second matrix value is never checked, so its mere presence refuses the font.
  if (FcPatternGetMatrix(pattern, FC_MATRIX, 1, &matrix) == FcResultMatch) return nullptr;
  if (Get<FcBool>(FcPatternGetBool, pattern, FC_EMBOLDEN, FcFalse)) return nullptr;
  if (Get<FcBool>(FcPatternGetBool, pattern, FC_VERTICAL_LAYOUT, FcFalse)) return nullptr;
  const int charWidth = Get<int>(FcPatternGetInteger, pattern, FC_CHAR_WIDTH, 0);
  // A fixed character width makes the font monospaced whatever its spacing says.
  const int spacing = charWidth ? FC_MONO : Get<int>(FcPatternGetInteger, pattern, FC_SPACING, FC_PROPORTIONAL);
  // fontconfig orders its spacings so that only FC_CHARCELL and above are at or past it;
  // proportional, dual and mono fonts pass.
  if (spacing >= FC_CHARCELL) return nullptr;

  // Built with new because the constructor is private to the class.
  std::unique_ptr<ClientFont> font(new ClientFont);
  font->file_ = reinterpret_cast<const char*>(file);
  font->index_ = Get<int>(FcPatternGetInteger, pattern, FC_INDEX, 0);
  font->pixelSize_ = pixelSize;
  font->aspect_ = Get<double>(FcPatternGetDouble, pattern, FC_ASPECT, 1.0);
  font->charWidth_ = charWidth;

  // Xft's glyph loading flags for such a font.
  const bool embeddedBitmaps = Get<FcBool>(FcPatternGetBool, pattern, "embeddedbitmap", FcFalse);
  const bool hinting = Get<FcBool>(FcPatternGetBool, pattern, FC_HINTING, FcTrue);
  const int hintStyle = Get<int>(FcPatternGetInteger, pattern, FC_HINT_STYLE, FC_HINT_FULL);
  std::int32_t flags = FT_LOAD_DEFAULT | FT_LOAD_COLOR;
  // Embedded bitmaps are skipped for antialiased text unless the match asks for them. Monochrome
  // text may use them.
  if (!embeddedBitmaps && antialias) flags |= FT_LOAD_NO_BITMAP;
  if (!hinting || hintStyle == FC_HINT_NONE) flags |= FT_LOAD_NO_HINTING;
  if (antialias) {
    // Only slight and medium hint styles take the light target; full hinting keeps the default
    // target.
    if (FC_HINT_NONE < hintStyle && hintStyle < FC_HINT_FULL) flags |= FT_LOAD_TARGET_LIGHT;
  } else {
    flags |= FT_LOAD_TARGET_MONO;
  }
  if (Get<FcBool>(FcPatternGetBool, pattern, FC_AUTOHINT, FcFalse)) flags |= FT_LOAD_FORCE_AUTOHINT;
  if (!Get<FcBool>(FcPatternGetBool, pattern, FC_GLOBAL_ADVANCE, FcTrue)) flags |= FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH;
  font->loadFlags_ = flags;
  font->antialias_ = antialias;
  font->monospace_ = spacing >= FC_MONO;
  FcCharSet* charset = nullptr;
  // Given ranges take the place of the match's character set. The set's copy is released in the
  // destructor.
  if (!characters.empty()) {
    font->characters_ = std::move(characters);
  } else if (FcPatternGetCharSet(pattern, FC_CHARSET, 0, &charset) == FcResultMatch && charset) {
    font->charset_ = FcCharSetCopy(charset);
  }
  // Kept glyphs serve without the file; else it is opened now, as it must open to draw at all.
  if (!font->TakeKept(kept) && !font->OpenFace()) return nullptr;
  return font;
}

bool ClientFont::OpenFace() {
  // The file is tried once only; later calls report that attempt's outcome.
  if (faceTried_) return face_ != nullptr;
  faceTried_ = true;
  FT_Library library = Library();
  FT_Face face = nullptr;
  if (!library || FT_New_Face(library, file_.c_str(), index_, &face) != 0) return false;
  // Sizes in 26.6. For 13 px with aspect 1, both are 832; an aspect of 1.2 widens x to 998.
  const auto ysize = static_cast<FT_F26Dot6>(pixelSize_ * 64.0);
  const auto xsize = static_cast<FT_F26Dot6>(pixelSize_ * aspect_ * 64.0);
  // Bitmap-only and colour faces are refused, which keeps every glyph to the grey or one-bit forms
  // Draw blends.
  if (!FT_IS_SCALABLE(face) || FT_HAS_COLOR(face) || FT_Set_Char_Size(face, xsize, ysize, 0, 0) != 0) {
    FT_Done_Face(face);
    return false;
  }
  face_ = face;
  // Glyphs kept from this very file gave the same metrics already.
  if (!keptMetrics_) {
    // The ascender is shifted down, which floors it. The descender is negative, so it is negated
    // into a positive descent.
    ascent_ = static_cast<int>(face->size->metrics.ascender >> 6);
    descent_ = -static_cast<int>(face->size->metrics.descender >> 6);
  }
  // Used as each glyph's advance in a monospaced font. A fixed character width from the match wins
  // over the face's maximum.
  maxAdvance_ = charWidth_ ? charWidth_ : static_cast<int>(face->size->metrics.max_advance >> 6);
  return true;
}

std::string ClientFont::MadeBy() const {
  FT_Library library = Library();
  struct stat st;
  // Empty when the file cannot be stat'ed. KeptGlyphs then keeps nothing.
  if (!library || stat(file_.c_str(), &st) != 0) return {};
  FT_Int major = 0, minor = 0, patch = 0;
  FT_Library_Version(library, &major, &minor, &patch);
  // The nanosecond modification time. Any change to it, to the file's size or to FreeType's
  // version changes this string, and TakeKept refuses glyphs made before.
  const long long time = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return "freetype-" + std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch) + "/" +
         std::to_string(time) + "/" + std::to_string(static_cast<long long>(st.st_size));
}

// "<made by> <ascent> <descent>", then for each glyph, in ascending order of its character,
// " <character>:<left>,<top>,<width>,<rows>,<advance>,<coverage>": the character and the coverage
// (a byte a pixel, row by row) in hex, the rest in decimal.
std::string ClientFont::KeptGlyphs() const {
  std::size_t usable = 0;
  // Entries that are not usable are characters GlyphFor found no glyph for. They are left out of
  // the text.
  for (const auto& [c, glyph] : glyphs_) usable += glyph.Usable;
  const std::string madeBy = MadeBy();
  // Above MostKeptGlyphs nothing is written, which matches the limit TakeKept applies on reading.
  if (usable == 0 || usable > MostKeptGlyphs || madeBy.empty()) return {};
  std::string text = madeBy + " " + std::to_string(ascent_) + " " + std::to_string(descent_);
  char character[16];
  for (const auto& [c, glyph] : glyphs_) {
    if (!glyph.Usable) continue;
    // Sixteen bytes hold " ffffffff:" and its terminator, the longest any 32-bit character gives.
    std::snprintf(character, sizeof character, " %x:", static_cast<unsigned>(c));
    text += character;
    for (const int value : {glyph.Left, glyph.Top, glyph.Width, glyph.Rows, glyph.Advance})
      text += std::to_string(value) + ",";
    // Two lower-case digits a byte: 0xA7 becomes "a7".
    for (const std::uint8_t byte : glyph.Coverage) {
      text += HexDigits[byte >> 4];
      text += HexDigits[byte & 0xF];
    }
  }
  return text;
}

// All or nothing. Glyphs are parsed into a local map and taken only once every part has read well.
// Any fault leaves the font as it was and returns false, and Open then opens the file.
bool ClientFont::TakeKept(const std::string& kept) {
  if (kept.empty()) return false;
  const std::vector<std::string_view> parts = Split(kept, ' ');
  // At least four parts means at least one glyph. parts.size() - 3 is the glyph count.
  if (parts.size() < 4 || parts.size() - 3 > MostKeptGlyphs || parts[0] != MadeBy()) return false;
  int ascent = 0, descent = 0;
  if (!ReadNumber(parts[1], -MostOffset, MostOffset, ascent) || !ReadNumber(parts[2], -MostOffset, MostOffset, descent))
    return false;
  std::map<FcChar32, Glyph> glyphs;
  for (std::size_t i = 3; i < parts.size(); ++i) {
    const std::size_t colon = parts[i].find(':');
    if (colon == std::string_view::npos) return false;
    FcChar32 c = 0;
    if (!ReadNumber<FcChar32>(parts[i].substr(0, colon), 0, 0x10FFFF, c, 16)) return false;
    // Characters must rise strictly, as the map wrote them, which also refuses duplicates.
    if (!glyphs.empty() && c <= glyphs.rbegin()->first) return false;
    const std::vector<std::string_view> fields = Split(parts[i].substr(colon + 1), ',');
    if (fields.size() != 6) return false;
    Glyph glyph;
    if (!ReadNumber(fields[0], -MostOffset, MostOffset, glyph.Left) ||
        !ReadNumber(fields[1], -MostOffset, MostOffset, glyph.Top) ||
        !ReadNumber(fields[2], 0, MostGlyphSide, glyph.Width) || !ReadNumber(fields[3], 0, MostGlyphSide, glyph.Rows) ||
        !ReadNumber(fields[4], -MostOffset, MostOffset, glyph.Advance))
      return false;
    // Width and rows are at most 1024 each here, so the product cannot overflow before it is
    // checked against MostGlyphPixels.
    const std::size_t pixels = static_cast<std::size_t>(glyph.Width) * static_cast<std::size_t>(glyph.Rows);
    const std::string_view coverage = fields[5];
    // Two hex digits a pixel: a glyph 3 wide and 2 rows tall needs 12 characters.
    if (pixels > MostGlyphPixels || coverage.size() != 2 * pixels) return false;
    glyph.Coverage.resize(pixels);
    for (std::size_t p = 0; p < pixels; ++p) {
      const int high = HexValue(coverage[2 * p]), low = HexValue(coverage[2 * p + 1]);
      if (high < 0 || low < 0) return false;
      glyph.Coverage[p] = static_cast<std::uint8_t>(high << 4 | low);
    }
    glyph.Usable = true;
    glyphs.emplace(c, std::move(glyph));
  }
  glyphs_ = std::move(glyphs);
  ascent_ = ascent;
  descent_ = descent;
  // Stops OpenFace from replacing these metrics when the file is opened later for a missing glyph.
  keptMetrics_ = true;
  return true;
}

ClientFont::~ClientFont() {
  if (charset_) FcCharSetDestroy(charset_);
  if (face_) FT_Done_Face(face_);
}

// Every character asked for gets an entry, a failure included. operator[] inserts an unusable
// glyph, and each early return leaves it so, so a character is never tried twice. std::map keeps
// references to entries valid across later insertions.
const ClientFont::Glyph& ClientFont::GlyphFor(FcChar32 c) {
  const auto found = glyphs_.find(c);
  if (found != glyphs_.end()) return found->second;
  Glyph& glyph = glyphs_[c];
  if (charset_ && !FcCharSetHasChar(charset_, c)) return glyph;
  if (!characters_.empty()) {
    // Takes the ranges as inclusive pairs sorted by start. The range before the first one starting
    // after c is the only one that can hold c. With {0x20, 0x7E} and {0xA0, 0xFF}, c = 0x80 falls
    // past 0x7E and is not drawn.
    const auto range = std::upper_bound(characters_.begin(), characters_.end(), c,
                                        [](FcChar32 value, const auto& r) { return value < r.first; });
    if (range == characters_.begin() || std::prev(range)->second < c) return glyph;
  }
  // The file is opened here, lazily, when kept glyphs lack c.
  if (!OpenFace()) return glyph;
  const FT_UInt index = FcFreeTypeCharIndex(face_, c);
  // Index 0 is the face's missing glyph: the character is not in it.
  if (index == 0) return glyph;
  FT_Error error = FT_Load_Glyph(face_, index, loadFlags_);
  // As Xft does: a glyph with no outline is taken as a bitmap rather than left out.
  if (error && (loadFlags_ & FT_LOAD_NO_BITMAP)) error = FT_Load_Glyph(face_, index, loadFlags_ & ~FT_LOAD_NO_BITMAP);
  if (error) return glyph;
  FT_GlyphSlot slot = face_->glyph;
  // Outlines are rendered; a glyph already loaded as a bitmap is taken as it is.
  if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
      FT_Render_Glyph(slot, antialias_ ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0)
    return glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  // Other bitmap modes, such as two- or four-bit grey, LCD or colour, are left unusable.
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) return glyph;
  glyph.Left = slot->bitmap_left;
  glyph.Top = slot->bitmap_top;
  glyph.Width = static_cast<int>(bitmap.width);
  glyph.Rows = static_cast<int>(bitmap.rows);
  glyph.Advance = monospace_ ? maxAdvance_ : static_cast<int>(Trunc26(Round26(slot->advance.x)));
  glyph.Coverage.assign(static_cast<std::size_t>(glyph.Width) * static_cast<std::size_t>(glyph.Rows), 0);
  const unsigned char* row = bitmap.buffer;
  // With a negative pitch the rows lie bottom-up in memory. Starting at the last one in memory
  // begins at the top row, and adding the pitch then moves down one row each time.
  if (bitmap.pitch < 0) row -= static_cast<std::ptrdiff_t>(bitmap.pitch) * (glyph.Rows - 1);
  for (int y = 0; y < glyph.Rows; ++y, row += bitmap.pitch) {
    std::uint8_t* out = glyph.Coverage.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(glyph.Width);
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
      std::memcpy(out, row, static_cast<std::size_t>(glyph.Width));
    } else {
      // One-bit rows are most significant bit first. For x = 10 that is byte 1, mask 0x80 >> 2 =
      // 0x20.
      for (int x = 0; x < glyph.Width; ++x) out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 0xFF : 0;
    }
  }
  glyph.Usable = true;
  // Tells HasNewGlyphs that KeptGlyphs has something new to keep.
  newGlyphs_ = true;
  return glyph;
}

bool ClientFont::Draws(FcChar32 c) { return GlyphFor(c).Usable; }

// Zero for a character the font does not draw, since its cached glyph keeps the defaults.
int ClientFont::Advance(FcChar32 c) { return GlyphFor(c).Advance; }

void ClientFont::Draw(const PixelBand& band, const TRect& clip, int x, int baseline,
                      const std::vector<FcChar32>& chars, TColor colour) {
  const TRect area = Intersection(clip, band.Area);
  if (area.Empty()) return;
  // One coverage byte for each pixel of the clipped area, zero where no glyph falls.
  std::vector<std::uint8_t> mask(static_cast<std::size_t>(area.Width) * static_cast<std::size_t>(area.Height), 0);
  int pen = x;
  for (const FcChar32 c : chars) {
    const Glyph& glyph = GlyphFor(c);
    // Top counts upwards from the baseline, so it is subtracted to reach screen rows.
    const int left = pen + glyph.Left, top = baseline - glyph.Top;
    pen += glyph.Advance;
    // The glyph is clipped to the area. One that lies wholly outside gives empty loops and only
    // moves the pen.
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
      // Full coverage simply writes the colour, opaque.
      if (coverage == 0xFF) {
        pixel = 0xFF000000 | colour;
        continue;
      }
      // The colour through the mask, over what is there.
      const std::uint32_t rest = 0xFF - coverage;
      // source × coverage + destination × (255 − coverage), each product divided by 255 and
      // rounded. White at coverage 128 over black gives 128 + 0 = 128. The min caps the sum of two
      // rounded products at 255.
      const auto blend = [&](std::uint32_t source, int shift) {
        return std::min<std::uint32_t>(0xFF, Multiply(source, coverage) + Multiply((pixel >> shift) & 0xFF, rest));
      };
      // The pixel's own top byte is kept; only the three channels change.
      pixel = (pixel & 0xFF000000) | blend(r, 16) << 16 | blend(g, 8) << 8 | blend(b, 0);
    }
  }
}

}  // namespace platform::x11
