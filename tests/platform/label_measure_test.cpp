// Tests that a label measures a caption no further than its window can show, with a measure that
// counts what it is asked instead of a font. Portable only.
#include "platform/label_measure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <string>

namespace platform {
namespace {

// Every character 7 pixels wide; remembers how much it was asked to measure.
struct CountingMeasure {
  static constexpr int CharacterWidth = 7;
  std::size_t Calls = 0, Characters = 0, Longest = 0;

  TextExtent operator()(const DisplayText& text) {
    std::size_t characters = 0;
    for (const char c : text.Utf8) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    ++Calls;
    Characters += characters;
    Longest = std::max(Longest, characters);
    return {static_cast<int>(characters) * CharacterWidth, 13};
  }
};

// `count` characters of two, three and four bytes in turn, none the same.
std::string MixedScripts(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    const char32_t c = i % 3 == 0 ? 0x0400 + i % 0x100 : i % 3 == 1 ? 0x4E00 + i % 0x5000 : 0x20000 + i;
    if (c < 0x800) {
      text += static_cast<char>(0xC0 | c >> 6);
    } else if (c < 0x10000) {
      text += static_cast<char>(0xE0 | c >> 12);
      text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    } else {
      text += static_cast<char>(0xF0 | c >> 18);
      text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
  return text;
}

struct RoomCase {
  std::string Name;
  std::size_t Characters;
  int Room;
  int Width;                // what the label takes
  std::size_t MostMeasured;  // characters measured in all, every prefix counted
};

void PrintTo(const RoomCase& c, std::ostream* os) { *os << c.Name; }

class MeasureWithinTest : public ::testing::TestWithParam<RoomCase> {};

TEST_P(MeasureWithinTest, MeasuresNoFurtherThanTheRoomNeeds) {
  const RoomCase& c = GetParam();
  DisplayText text;
  text.Utf8 = MixedScripts(c.Characters);
  CountingMeasure counted;
  const TextExtent extent = MeasureWithin(text, c.Room, [&](const DisplayText& t) { return counted(t); });
  EXPECT_EQ(extent.Width, c.Width);
  EXPECT_EQ(extent.Height, 13);
  EXPECT_LE(counted.Characters, c.MostMeasured);
}

constexpr int W = CountingMeasure::CharacterWidth;

INSTANTIATE_TEST_SUITE_P(
    All, MeasureWithinTest,
    ::testing::Values(
        // A caption that fits is measured whole, once, whatever the room.
        RoomCase{"ShortInNoRoom", 12, 0, 12 * W, 12},
        RoomCase{"FitsTheRoom", 300, 300 * W + 1, 300 * W, 64 + 128 + 256 + 300},
        // 64 KiB of characters in a 640-pixel window: 92 are seen, 128 are measured last.
        RoomCase{"StatusLineOf64KiB", 21846, 640, 128 * W, 64 + 128},
        RoomCase{"WideWindow", 21846, 3840, 1024 * W, 64 + 128 + 256 + 512 + 1024},
        RoomCase{"EmptyCaption", 0, 640, 0, 0}),
    [](const ::testing::TestParamInfo<RoomCase>& info) { return info.param.Name; });

TEST(CaptionPrefixTest, EndsOnACharacterAndKeepsAnUnderlineWithinIt) {
  DisplayText text;
  text.Utf8 = "A\xC3\xA9" "B\xE4\xB8\x80" "C";  // A é B 一 C
  text.UnderlineBegin = 4;  // 一
  text.UnderlineEnd = 7;
  const DisplayText three = CaptionPrefix(text, 3);
  EXPECT_EQ(three.Utf8, "A\xC3\xA9" "B");
  EXPECT_EQ(three.UnderlineBegin, std::string::npos);
  const DisplayText four = CaptionPrefix(text, 4);
  EXPECT_EQ(four.Utf8, "A\xC3\xA9" "B\xE4\xB8\x80");
  EXPECT_EQ(four.UnderlineBegin, 4u);
  EXPECT_EQ(four.UnderlineEnd, 7u);
  EXPECT_EQ(CaptionPrefix(text, 99).Utf8, text.Utf8);
}

}  // namespace
}  // namespace platform
