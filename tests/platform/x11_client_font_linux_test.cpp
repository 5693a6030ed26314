// Unit tests, X11 only: a label drawn here, glyphs and all, is pixel for pixel what Xft and the X
// server's RENDER draw, over a background that varies, in several fonts, sizes and colours.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xft/Xft.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/caption_text.h"
#include "platform/x11/colours.h"
#include "platform/x11/connection.h"
#include "platform/x11/font_match_cache.h"
#include "platform/x11/fonts.h"

namespace platform::x11 {
namespace {

constexpr int Width = 320, Height = 40;

std::uint32_t Background(int x, int y) {
  return 0xFF000000u | static_cast<std::uint32_t>((x * 3) & 0xFF) << 16 | static_cast<std::uint32_t>((y * 6 + 128) & 0xFF) << 8 |
         static_cast<std::uint32_t>((x + y * 2) & 0xFF);
}

struct TextCase {
  const char* Name;
  const char* Family;
  int PixelSize;
  const char* Text;  // "&" marks the underlined character
  TColor Colour;
};

void PrintTo(const TextCase& c, std::ostream* out) { *out << c.Name; }

// Draws a line both ways and compares.
class XftComparison : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = Connection();
    if (!display_) GTEST_SKIP() << "no X display";
    const WindowVisual& visual = WindowVisualOf(display_);
    if (visual.Depth != 24) GTEST_SKIP() << "the test server's screen is not 24-bit";
  }

  // What Xft draws: the background sent to a pixmap, the line drawn over it, the pixels read back.
  std::vector<std::uint32_t> ByXft(const TextFont& font, TColor colour, const DisplayText& text, const TRect& clip, int x,
                                   int y) {
    const WindowVisual& visual = WindowVisualOf(display_);
    const Window root = DefaultRootWindow(display_);
    Pixmap pixmap = XCreatePixmap(display_, root, Width, Height, 24);
    GC gc = XCreateGC(display_, pixmap, 0, nullptr);
    std::vector<std::uint32_t> pixels(Width * Height);
    for (int row = 0; row < Height; ++row)
      for (int col = 0; col < Width; ++col) pixels[row * Width + col] = Background(col, row);
    XImage* image = XCreateImage(display_, visual.Kind, 24, ZPixmap, 0, reinterpret_cast<char*>(pixels.data()), Width,
                                 Height, 32, 0);
    XPutImage(display_, pixmap, gc, image, 0, 0, 0, 0, Width, Height);
    image->data = nullptr;
    XDestroyImage(image);
    XftDraw* draw = XftDrawCreate(display_, pixmap, visual.Kind, visual.Map);
    XRectangle rectangle{static_cast<short>(clip.Left), static_cast<short>(clip.Top),
                         static_cast<unsigned short>(clip.Width), static_cast<unsigned short>(clip.Height)};
    XftDrawSetClipRectangles(draw, 0, 0, &rectangle, 1);
    DrawLine({draw, pixmap, gc}, font, colour, x, y, text, clip.Left + clip.Width);
    XftDrawDestroy(draw);
    XImage* back = XGetImage(display_, pixmap, 0, 0, Width, Height, AllPlanes, ZPixmap);
    std::vector<std::uint32_t> drawn(Width * Height);
    for (int row = 0; row < Height; ++row)
      for (int col = 0; col < Width; ++col)
        drawn[row * Width + col] = static_cast<std::uint32_t>(XGetPixel(back, col, row)) & 0xFFFFFF;
    XDestroyImage(back);
    XFreeGC(display_, gc);
    XFreePixmap(display_, pixmap);
    return drawn;
  }

  // Both draw the line over the same background, clipped short of the right edge so that the cut
  // is compared too; every pixel must be the same.
  void ExpectTheSame(const TextFont& xft, ClientFont& here, TColor colour, const DisplayText& text, int pixelSize) {
    const TRect clip{2, 1, Width - 40, Height - 2};
    const int x = 5, y = 4;
    const std::vector<std::uint32_t> expected = ByXft(xft, colour, text, clip, x, y);
    std::vector<std::uint32_t> pixels(Width * Height);
    for (int row = 0; row < Height; ++row)
      for (int col = 0; col < Width; ++col) pixels[row * Width + col] = Background(col, row);
    DrawLineHere({pixels.data(), Width, {0, 0, Width, Height}}, clip, here, colour, x, y, text, clip.Left + clip.Width);
    int differ = 0, first = -1, inked = 0;
    for (int i = 0; i < Width * Height; ++i) {
      if (expected[i] != (Background(i % Width, i / Width) & 0xFFFFFF)) ++inked;
      if ((pixels[i] & 0xFFFFFF) != expected[i]) {
        if (first < 0) first = i;
        ++differ;
      }
    }
    RecordProperty("inked", inked);
    EXPECT_GT(inked, 10 * pixelSize) << "Xft drew next to nothing: the comparison would prove nothing";
    EXPECT_EQ(differ, 0) << "first at " << first % Width << "," << first / Width << ": " << std::hex
                         << (first >= 0 ? pixels[first] & 0xFFFFFF : 0) << " not " << (first >= 0 ? expected[first] : 0);
  }

  // Xft's match for the family at that pixel size, as a label's font is matched; the caller's.
  FcPattern* Match(const char* family, double pixelSize) {
    FcPattern* request =
        FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, family, FC_PIXEL_SIZE, FcTypeDouble, pixelSize, nullptr);
    FcResult result;
    FcPattern* match = XftFontMatch(display_, DefaultScreen(display_), request, &result);
    FcPatternDestroy(request);
    return match;
  }

  Display* display_ = nullptr;
};

class ClientFontTest : public XftComparison, public ::testing::WithParamInterface<TextCase> {};

TEST_P(ClientFontTest, DrawsWhatXftDraws) {
  const TextCase& c = GetParam();
  const TFont font{c.Family, -c.PixelSize, c.Colour};
  const DisplayText text = ToDisplayText(c.Text);
  const TextFont here = LabelFontFor(font, text);
  ASSERT_NE(here.Client, nullptr) << "the font is not one drawn here";
  const TextFont xft = FontFor(font);
  ASSERT_NE(xft.Xft, nullptr);
  EXPECT_EQ(here.Ascent(), xft.Ascent());
  EXPECT_EQ(here.Descent(), xft.Descent());
  EXPECT_EQ(Advance(here, text.Utf8, 0, text.Utf8.size()), Advance(xft, text.Utf8, 0, text.Utf8.size()));

  ExpectTheSame(xft, *here.Client, font.Color, text, c.PixelSize);
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, ClientFontTest,
    ::testing::Values(TextCase{"LabelDefault", "MS Sans Serif", 11, "Loading . . .", 0x000000},
                      TextCase{"Scaled", "MS Sans Serif", 22, "Step 3 of 5: Ünïcödé ÅÄÖ — ok", 0x000000},
                      TextCase{"OddSizeColour", "MS Sans Serif", 17, "Wavy AVATAR fi ffl 0123456789", 0x3366CC},
                      TextCase{"Underlined", "MS Sans Serif", 13, "&File and Sa&ve", 0xC02020},
                      TextCase{"Serif", "DejaVu Serif", 14, "Quick brown fox, jumps!", 0x202020},
                      TextCase{"Monospace", "Monospace", 12, "mono 1234 ||| WWW", 0x000000},
                      TextCase{"PastTheClip", "MS Sans Serif", 16,
                               "A line far longer than the clip lets be seen, and longer still", 0x000000}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.Name); });

// A label's font made ahead, on a helper thread, while the start goes on: the one painting then
// takes has Xft's metrics and draws Xft's pixels, as one made when painting asks does.
TEST_F(XftComparison, AFontMadeAheadIsTheOnePaintingMakes) {
  // A size no other case opens, so that nothing has made this font before the helper.
  const TFont font{"DejaVu Sans", -19, 0x204060};
  const DisplayText text = ToDisplayText("Made ahead: &Ünïcödé 0123 fi");
  // Xft's match, kept as a start keeps it for the next: what the helper makes the font from.
  const TextFont xft = FontFor(font);
  ASSERT_NE(xft.Xft, nullptr);
  PrepareLabelFont(font, text);
  PrepareLabelFont(font, text);  // asked again while it is being made: nothing more is started
  const TextFont here = LabelFontFor(font, text);
  ASSERT_NE(here.Client, nullptr) << "the font is not one drawn here";
  EXPECT_EQ(here.Ascent(), xft.Ascent());
  EXPECT_EQ(here.Descent(), xft.Descent());
  EXPECT_EQ(Advance(here, text.Utf8, 0, text.Utf8.size()), Advance(xft, text.Utf8, 0, text.Utf8.size()));
  ExpectTheSame(xft, *here.Client, font.Color, text, 19);
  EXPECT_EQ(LabelFontFor(font, text).Client, here.Client) << "made once";
}

// The same under every way of rendering that a font configuration may ask for and this takes.
struct RenderingCase {
  const char* Name;
  FcBool Antialias, Hinting, Autohint;
  int HintStyle;
};

void PrintTo(const RenderingCase& c, std::ostream* out) { *out << c.Name; }

class ClientRenderingTest : public XftComparison, public ::testing::WithParamInterface<RenderingCase> {};

TEST_P(ClientRenderingTest, DrawsWhatXftDrawsUnderEachSetting) {
  const RenderingCase& c = GetParam();
  FcPattern* match = Match("DejaVu Sans", 15);
  ASSERT_NE(match, nullptr);
  for (const char* name : {FC_ANTIALIAS, FC_HINTING, FC_AUTOHINT, FC_HINT_STYLE}) FcPatternDel(match, name);
  FcPatternAddBool(match, FC_ANTIALIAS, c.Antialias);
  FcPatternAddBool(match, FC_HINTING, c.Hinting);
  FcPatternAddBool(match, FC_AUTOHINT, c.Autohint);
  FcPatternAddInteger(match, FC_HINT_STYLE, c.HintStyle);
  const std::unique_ptr<ClientFont> here = ClientFont::Open(match);
  ASSERT_NE(here, nullptr);
  XftFont* xft = XftFontOpenPattern(display_, FcPatternDuplicate(match));
  FcPatternDestroy(match);
  ASSERT_NE(xft, nullptr);
  const DisplayText text = ToDisplayText("Hinting &matters: 1l|Il, ;: WAVE rn m");
  ExpectTheSame({xft, nullptr, nullptr}, *here, 0x101010, text, 15);
  XftFontClose(display_, xft);
}

INSTANTIATE_TEST_SUITE_P(Settings, ClientRenderingTest,
                         ::testing::Values(RenderingCase{"Slight", FcTrue, FcTrue, FcFalse, FC_HINT_SLIGHT},
                                           RenderingCase{"Medium", FcTrue, FcTrue, FcFalse, FC_HINT_MEDIUM},
                                           RenderingCase{"Full", FcTrue, FcTrue, FcFalse, FC_HINT_FULL},
                                           RenderingCase{"NoHinting", FcTrue, FcFalse, FcFalse, FC_HINT_SLIGHT},
                                           RenderingCase{"StyleNone", FcTrue, FcTrue, FcFalse, FC_HINT_NONE},
                                           RenderingCase{"Autohinted", FcTrue, FcTrue, FcTrue, FC_HINT_FULL},
                                           RenderingCase{"OneBit", FcFalse, FcTrue, FcFalse, FC_HINT_FULL},
                                           RenderingCase{"OneBitUnhinted", FcFalse, FcFalse, FcFalse, FC_HINT_NONE}),
                         [](const ::testing::TestParamInfo<RenderingCase>& info) { return std::string(info.param.Name); });

// Glyphs kept at one start draw the next start's label without its font file being opened, pixel
// for pixel as Xft draws it; a character not kept opens the file then, and draws the same way.
TEST_F(XftComparison, KeptGlyphsDrawWhatXftDrawsWithoutTheFontFile) {
  FcPattern* match = Match("DejaVu Sans", 15);
  ASSERT_NE(match, nullptr);
  XftFont* xft = XftFontOpenPattern(display_, FcPatternDuplicate(match));
  ASSERT_NE(xft, nullptr);
  const DisplayText first = ToDisplayText("Loading &data . . .");
  std::string kept;
  {
    const std::unique_ptr<ClientFont> made = ClientFont::Open(match);
    ASSERT_NE(made, nullptr);
    for (const char c : std::string("Loading data . . ."))
      ASSERT_TRUE(made->Draws(static_cast<unsigned char>(c)));
    EXPECT_TRUE(made->HasNewGlyphs());
    kept = made->KeptGlyphs();
  }
  ASSERT_FALSE(kept.empty());
  const std::unique_ptr<ClientFont> again = ClientFont::Open(match, {}, kept);
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->FileOpened());
  EXPECT_EQ(again->Ascent(), xft->ascent);
  EXPECT_EQ(again->Descent(), xft->descent);
  ExpectTheSame({xft, nullptr, nullptr}, *again, 0x202020, first, 15);
  EXPECT_FALSE(again->FileOpened()) << "every glyph drawn was kept";
  EXPECT_FALSE(again->HasNewGlyphs());
  EXPECT_EQ(again->KeptGlyphs(), kept);

  const DisplayText later = ToDisplayText("Step 2: Ünïcödé & more");
  ExpectTheSame({xft, nullptr, nullptr}, *again, 0x202020, later, 15);
  EXPECT_TRUE(again->FileOpened());
  EXPECT_TRUE(again->HasNewGlyphs());
  XftFontClose(display_, xft);
  FcPatternDestroy(match);
}

// Kept glyphs that this FreeType did not make from the font file as it is, or that do not read
// back whole, are passed over: the file is opened and the glyphs made afresh, as Xft makes them.
TEST_F(XftComparison, KeptGlyphsThatAreStaleOrDamagedAreMadeAfresh) {
  FcPattern* match = Match("DejaVu Sans", 13);
  ASSERT_NE(match, nullptr);
  XftFont* xft = XftFontOpenPattern(display_, FcPatternDuplicate(match));
  ASSERT_NE(xft, nullptr);
  const std::string line = "Loading . . .";
  const DisplayText text = ToDisplayText(line);
  std::string kept;
  {
    const std::unique_ptr<ClientFont> made = ClientFont::Open(match);
    ASSERT_NE(made, nullptr);
    for (const char c : line) made->Draws(static_cast<unsigned char>(c));
    kept = made->KeptGlyphs();
  }
  // "<made by> <ascent> <descent> 20:... 2e:... 4c:... 61:... (and on, by character)"
  const std::size_t space = kept.find(" 20:");
  const std::size_t period = kept.find(" 2e:");
  const std::size_t ell = kept.find(" 4c:");
  ASSERT_NE(space, std::string::npos);
  ASSERT_NE(period, std::string::npos);
  ASSERT_NE(ell, std::string::npos);
  const std::string ellFields = kept.substr(ell + 4, kept.find(' ', ell + 1) - ell - 4);  // left,top,w,rows,...
  const auto replaced = [&](std::size_t at, std::size_t count, const std::string& with) {
    return kept.substr(0, at) + with + kept.substr(at + count);
  };
  const struct {
    const char* Name;
    std::string Kept;
  } cases[] = {
      {"by another FreeType", "freetype-1.0.0" + kept.substr(kept.find('/'))},
      {"from the file as it was", replaced(kept.find('/') + 1, 1, kept[kept.find('/') + 1] == '9' ? "8" : "9")},
      {"cut short", kept.substr(0, kept.size() - 1)},
      {"coverage that is no hex", kept.substr(0, kept.size() - 1) + "g"},
      {"characters out of order", replaced(period, ell - period, "") + kept.substr(period, ell - period)},
      {"a character past Unicode", replaced(ell + 1, 2, "110000")},
      {"a glyph as wide as a screen", replaced(ell + 4, ellFields.size(), "0,8,4000,8,6," + std::string(64000, '0'))},
      {"a field missing", replaced(ell + 4, ellFields.find(',') + 1, "")},
      {"two spaces", replaced(period, 1, "  ")},
      {"no glyphs", kept.substr(0, space)},
      {"not glyphs at all", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_NE(c.Kept, kept);
    const std::unique_ptr<ClientFont> font = ClientFont::Open(match, {}, c.Kept);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->FileOpened());
    EXPECT_EQ(font->Ascent(), xft->ascent);
    ExpectTheSame({xft, nullptr, nullptr}, *font, 0x000000, text, 13);
  }
  XftFontClose(display_, xft);
  FcPatternDestroy(match);
}

// A kept match's character set is read back as ranges rather than as fontconfig's own set: for
// every code point, both say the same.
TEST_F(XftComparison, TheCharacterRangesOfAKeptMatchAreItsCharacterSet) {
  FcPattern* match = Match("MS Sans Serif", 11);
  ASSERT_NE(match, nullptr);
  FcCharSet* charset = nullptr;
  ASSERT_EQ(FcPatternGetCharSet(match, FC_CHARSET, 0, &charset), FcResultMatch);
  FcPattern* only = FcPatternCreate();
  FcPatternAddCharSet(only, FC_CHARSET, charset);
  FcChar8* text = FcNameUnparse(only);
  FcPatternDestroy(only);
  ASSERT_NE(text, nullptr);
  const std::string unparsed = reinterpret_cast<const char*>(text);
  std::free(text);
  const std::string key = ":charset=";
  ASSERT_EQ(unparsed.rfind(key, 0), 0u) << unparsed.substr(0, 40);
  CharacterRanges ranges;
  ASSERT_TRUE(ParseCharacterRanges(unparsed.substr(key.size()), ranges));
  int differ = 0;
  for (FcChar32 c = 0; c <= 0x10FFFF; ++c) {
    const auto next = std::upper_bound(ranges.begin(), ranges.end(), c,
                                       [](FcChar32 value, const auto& r) { return value < r.first; });
    const bool inRanges = next != ranges.begin() && std::prev(next)->second >= c;
    if (inRanges != static_cast<bool>(FcCharSetHasChar(charset, c))) ++differ;
  }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(ranges.size(), 10u);
  FcPatternDestroy(match);
}

TEST(CharacterRangesTest, OnlyAnAscendingListOfHexRangesIsRead) {
  CharacterRanges ranges;
  ASSERT_TRUE(ParseCharacterRanges("20-7e a0 100-17f", ranges));
  EXPECT_EQ(ranges, (CharacterRanges{{0x20, 0x7E}, {0xA0, 0xA0}, {0x100, 0x17F}}));
  for (const char* bad : {"", "7e-20", "20-7e 30", "zz", "20-7e  a0", "20-7e ", "20-", "-20", "20:7e"}) {
    EXPECT_FALSE(ParseCharacterRanges(bad, ranges)) << bad;
    EXPECT_TRUE(ranges.empty()) << bad;
  }
}

}  // namespace
}  // namespace platform::x11
