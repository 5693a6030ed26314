// Window tests: status texts in other scripts and with white space, as the label draws them:
// characters its font lacks come from a font that has them, right-to-left text is in visual order.
#include "tests/window/splash_harness.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdio>

namespace windowtest {
namespace {

// Left-to-right override and pop: the characters between are drawn in the order written.
const std::string LeftToRight = "\xE2\x80\xAD", Pop = "\xE2\x80\xAC";

class LabelScriptsTest : public SplashTest {
 protected:
  void SetUp() override {
    SplashTest::SetUp();
    if (HasFatalFailure()) return;
    WritePicture("LumivelBackgroundPicture.bmp", 400, 300);
    InstallIdleTarget();
    ASSERT_NO_FATAL_FAILURE(StartAndWaitForWindow());
  }
};

// Whether any installed font has a glyph for `c`: the label can only borrow one that exists.
bool SomeFontHas(FcChar32 c) {
  FcPattern* pattern = FcPatternCreate();
  FcCharSet* charset = FcCharSetCreate();
  FcCharSetAddChar(charset, c);
  FcPatternAddCharSet(pattern, FC_CHARSET, charset);
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  const bool found = fonts && fonts->nfont > 0;
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcCharSetDestroy(charset);
  FcPatternDestroy(pattern);
  return found;
}

struct LookCase {
  const char* Name;
  std::string Text;
  std::string Other;
  bool Same;          // whether the two must draw exactly alike, or must differ
  FcChar32 Needs;     // a character some installed font must have, or 0
  bool WindowsToo;    // whether the Windows build's GDI label does it as well
};

void PrintTo(const LookCase& c, std::ostream* out) { *out << c.Name; }

class LookTest : public LabelScriptsTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(LookTest, DrawsAsItsCounterpart) {
  const LookCase& look = GetParam();
  if (UnderWine() && !look.WindowsToo) GTEST_SKIP() << "the Windows build's label does not do this yet";
  if (look.Needs && !SomeFontHas(look.Needs))
    GTEST_SKIP() << "no installed font has U+" << std::hex << look.Needs << " (fonts-wqy-microhei has)";
  const auto text = BandFor(look.Text);
  const auto other = BandFor(look.Other);
  ASSERT_FALSE(text.empty());
  ASSERT_FALSE(other.empty());
  if (look.Same)
    EXPECT_EQ(text, other);
  else
    EXPECT_NE(text, other);
}

// A character no font has: the font's own missing-glyph box, the look to avoid.
const std::string NoGlyph = "\xF4\x8F\xBF\xBD";  // U+10FFFD, private use

INSTANTIATE_TEST_SUITE_P(
    Scripts, LookTest,
    ::testing::Values(
        LookCase{"ATabIsWhiteSpace", "a\tb", "a b", true, 0, true},
        LookCase{"ATabIsNoMissingGlyph", "\t", NoGlyph, false, 0, true},
        // Distinct characters drawn distinctly: a borrowed glyph each, not one box for all.
        LookCase{"ChineseCharactersAreTheirOwn", "\xE4\xB8\xAD", "\xE6\x96\x87", false, 0x4E2D, false},
        LookCase{"AChineseCharacterIsNoMissingGlyph", "\xE4\xB8\xAD", NoGlyph, false, 0x4E2D, true},
        LookCase{"JapaneseKanaAreTheirOwn", "\xE3\x81\xB2", "\xE3\x82\x89", false, 0x3072, false},
        LookCase{"AJapaneseKanaIsNoMissingGlyph", "\xE3\x81\xB2", NoGlyph, false, 0x3072, true},
        LookCase{"KoreanSyllablesAreTheirOwn", "\xED\x95\x9C", "\xEA\xB5\xAD", false, 0xD55C, false},
        LookCase{"AKoreanSyllableIsNoMissingGlyph", "\xED\x95\x9C", NoGlyph, false, 0xD55C, true},
        LookCase{"MixedTextBorrowsOnlyWhatItLacks", "Step 1: \xE4\xB8\xAD\xE6\x96\x87",
                 "Step 1: \xE6\x96\x87\xE4\xB8\xAD", false, 0x4E2D, false},
        // Alef then bet is drawn bet first from the left.
        LookCase{"HebrewIsInVisualOrder", "\xD7\x90\xD7\x91", LeftToRight + "\xD7\x91\xD7\x90" + Pop, true, 0x05D0,
                 false},
        LookCase{"HebrewIsNotInWrittenOrder", "\xD7\x90\xD7\x91", LeftToRight + "\xD7\x90\xD7\x91" + Pop, false,
                 0x05D0, true},
        // Alef and dal join no neighbour, so only their order differs.
        LookCase{"ArabicIsInVisualOrder", "\xD8\xA7\xD8\xAF", LeftToRight + "\xD8\xAF\xD8\xA7" + Pop, true, 0x0627,
                 false},
        LookCase{"ArabicIsNotInWrittenOrder", "\xD8\xA7\xD8\xAF", LeftToRight + "\xD8\xA7\xD8\xAF" + Pop, false,
                 0x0627, true}),
    [](const ::testing::TestParamInfo<LookCase>& info) { return std::string(info.param.Name); });

TEST_F(LabelScriptsTest, ABorrowedGlyphLeavesTheLatinBeforeItAsItWas) {
  if (UnderWine()) GTEST_SKIP() << "the Windows build's label does not borrow glyphs yet";
  if (!SomeFontHas(0x4E2D)) GTEST_SKIP() << "no installed font has Chinese glyphs (fonts-wqy-microhei has)";
  const auto empty = BandFor("");
  const auto latin = BandFor("Step 1");
  const auto mixed = BandFor("Step 1\xE4\xB8\xAD");
  ASSERT_FALSE(empty.empty());
  ASSERT_EQ(latin.size(), empty.size());
  ASSERT_EQ(mixed.size(), empty.size());
  const int width = window_.Width, height = static_cast<int>(empty.size()) / width;
  int lastInk = -1, mixedLastInk = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (latin[y * width + x] != empty[y * width + x]) lastInk = std::max(lastInk, x);
      if (mixed[y * width + x] != empty[y * width + x]) mixedLastInk = std::max(mixedLastInk, x);
    }
  ASSERT_GE(lastInk, 8) << "\"Step 1\" drew nothing";
  // The borrowed glyph adds ink to the right, as wide as a character of its own.
  EXPECT_GT(mixedLastInk, lastInk + 6);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x <= lastInk; ++x)
      ASSERT_EQ(mixed[y * width + x], latin[y * width + x]) << "at " << x << "," << y;
}

}  // namespace
}  // namespace windowtest
