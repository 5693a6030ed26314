// Tests of how caption bytes become drawn text: accelerators, zero bytes, encodings.
#include <gtest/gtest.h>

#include "platform/caption_text.h"

namespace {

using platform::Accelerators;
using platform::ToDisplayText;

// underlineBegin and underlineEnd are byte offsets into drawn, half open, and both are npos when
// nothing is underlined.
struct CaptionCase {
  const char* name;
  std::string caption;
  Accelerators mode;
  std::string drawn;
  std::size_t underlineBegin, underlineEnd;
};

// Makes gtest print only the case name instead of the raw caption bytes.
void PrintTo(const CaptionCase& c, std::ostream* out) { *out << c.name; }

class CaptionTextTest : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(CaptionTextTest, DrawsWhatTheUserShouldSee) {
  const CaptionCase& c = GetParam();
  const platform::DisplayText text = ToDisplayText(c.caption, c.mode);
  EXPECT_EQ(text.Utf8, c.drawn);
  EXPECT_EQ(text.UnderlineBegin, c.underlineBegin);
  EXPECT_EQ(text.UnderlineEnd, c.underlineEnd);
}

constexpr std::size_t npos = std::string::npos;

// "&&&x": the first pair becomes a literal & at byte 0, then &x underlines x, so the underline is
// [1, 2). An underlined two-byte character spans [0, 2). In the overlong and cut cases, one
// invalid sequence makes every byte of the caption be re-read one by one, so even bytes that look
// like valid UTF-8 are converted.
INSTANTIATE_TEST_SUITE_P(
    Captions, CaptionTextTest,
    ::testing::Values(
        CaptionCase{"Plain", "Loading . . .", Accelerators::Shown, "Loading . . .", npos, npos},
        CaptionCase{"AmpersandUnderlinesNext", "&File", Accelerators::Shown, "File", 0, 1},
        CaptionCase{"AmpersandInside", "Sa&ve", Accelerators::Shown, "Save", 2, 3},
        CaptionCase{"DoubleAmpersandIsOne", "Tom && Jerry", Accelerators::Shown, "Tom & Jerry", npos, npos},
        CaptionCase{"TripleIsLiteralThenPrefix", "&&&x", Accelerators::Shown, "&x", 1, 2},
        CaptionCase{"TrailingAmpersandVanishes", "end&", Accelerators::Shown, "end", npos, npos},
        CaptionCase{"OnlyFirstPrefixUnderlines", "&a&b", Accelerators::Shown, "ab", 0, 1},
        CaptionCase{"UnderlinesAWholeCharacter", "&\xC3\xA9t\xC3\xA9", Accelerators::Shown, "\xC3\xA9t\xC3\xA9", 0, 2},
        CaptionCase{"LiteralKeepsAmpersands", "a & b && c", Accelerators::Literal, "a & b && c", npos, npos},
        CaptionCase{"ZeroByteEndsTheText", std::string("shown\0hidden", 12), Accelerators::Shown, "shown", npos, npos},
        CaptionCase{"ValidUtf8Stays", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC", Accelerators::Shown,
                    "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC", npos, npos},
        CaptionCase{"Latin1BytesAreWindows1252", "caf\xE9 \x80 \x96", Accelerators::Shown,
                    "caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x93", npos, npos},
        CaptionCase{"UnassignedByteKeepsItsCodePoint", "\x81", Accelerators::Shown, "\xC2\x81", npos, npos},
        CaptionCase{"OverlongAndSurrogateAreNotUtf8", "\xC0\xAF \xED\xA0\x80", Accelerators::Shown,
                    "\xC3\x80\xC2\xAF \xC3\xAD\xC2\xA0\xE2\x82\xAC", npos, npos},
        CaptionCase{"CutSequenceAtTheEnd", "ab\xE2\x82", Accelerators::Shown, "ab\xC3\xA2\xE2\x80\x9A", npos, npos},
        CaptionCase{"ControlBytesKept", "a\tb\x01", Accelerators::Shown, "a\tb\x01", npos, npos}),
    [](const ::testing::TestParamInfo<CaptionCase>& info) { return std::string(info.param.name); });

// Every byte is a one-byte 'x', so the drawn size equals the cap exactly, with no character cut at
// the limit.
TEST(CaptionTextLimitTest, ReadsNoMoreThanCanEverBeDrawn) {
  const std::string huge(10 * 1024 * 1024, 'x');
  EXPECT_EQ(ToDisplayText(huge).Utf8.size(), platform::MaxDrawnCaptionBytes);
}

}  // namespace
