// Unit tests, X11 only: colours as pixel values of TrueColor visuals of any layout, with no server.
#include <gtest/gtest.h>

#include "platform/x11/colours.h"

namespace {

struct LayoutCase {
  const char* name;
  unsigned long red, green, blue;  // the visual's masks
  std::uint32_t colour;
  unsigned long pixel;
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class PixelLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PixelLayoutTest, PutsEachChannelInItsMaskRounded) {
  Visual visual{};
  visual.c_class = TrueColor;
  visual.red_mask = GetParam().red;
  visual.green_mask = GetParam().green;
  visual.blue_mask = GetParam().blue;
  // A TrueColor visual needs no server: the display is never asked.
  EXPECT_EQ(platform::x11::PixelOnVisual(nullptr, &visual, GetParam().colour), GetParam().pixel);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PixelLayoutTest,
    ::testing::Values(
        LayoutCase{"Rgb888", 0xFF0000, 0x00FF00, 0x0000FF, 0x12345678, 0x345678},
        LayoutCase{"Bgr888", 0x0000FF, 0x00FF00, 0xFF0000, 0x123456, 0x563412},
        LayoutCase{"Rgb565FaceGrey", 0xF800, 0x07E0, 0x001F, 0xF0F0F0, (29ul << 11) | (59ul << 5) | 29ul},
        LayoutCase{"Rgb565White", 0xF800, 0x07E0, 0x001F, 0xFFFFFF, 0xFFFF},
        LayoutCase{"Rgb565Black", 0xF800, 0x07E0, 0x001F, 0x000000, 0x0000},
        LayoutCase{"Rgb565StopRed", 0xF800, 0x07E0, 0x001F, 0xD0312D, (25ul << 11) | (12ul << 5) | 5ul},
        LayoutCase{"Rgb555", 0x7C00, 0x03E0, 0x001F, 0x0078D7, (0ul << 10) | (15ul << 5) | 26ul},
        LayoutCase{"Rgb101010", 0x3FF00000, 0x000FFC00, 0x000003FF, 0xFF8000,
                   (1023ul << 20) | (514ul << 10) | 0ul}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

}  // namespace
