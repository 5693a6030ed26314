// Window tests: the real program on displays that are not what it is used to: a server whose
// default visual is DirectColor, with a colour map nobody has filled, and a machine where
// fontconfig finds no font at all.
#include "tests/window/splash_harness.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/support/bmp_writer.h"

namespace windowtest {
namespace {

constexpr int Width = 400, Height = 300;

std::uint32_t PictureColour(int x, int y) {
  return static_cast<std::uint32_t>((x * 255 / Width) << 16 | (y * 255 / Height) << 8 | 0x60);
}

class HostileDisplayTest : public SplashTest {
 protected:
  void SetUp() override {
    if (UnderWine()) GTEST_SKIP() << "the Windows build sees the screen through Wine";
    SplashTest::SetUp();
  }

  void TearDown() override {
    unsetenv("FONTCONFIG_FILE");
    SplashTest::TearDown();
  }

  void OnServer(const std::string& screen, const std::vector<std::string>& extra) {
    server_ = std::make_unique<PrivateServer>(screen, extra);
    ASSERT_TRUE(UseServer(server_->Name()));
  }

  // The window's pixels as its colour map shows them, 0xRRGGBB row by row: what the screen
  // makes of them, which a grab of raw pixel values would not tell for a colour map left empty.
  std::vector<std::uint32_t> Shown(Window window, const Geometry& area) {
    std::vector<std::uint32_t> pixels;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes)) return pixels;
    XImage* image = XGetImage(display_, window, area.X, area.Y, area.Width, area.Height, AllPlanes, ZPixmap);
    if (!image) return pixels;
    std::vector<XColor> entries;
    std::vector<unsigned long> values;
    for (int y = 0; y < area.Height; ++y)
      for (int x = 0; x < area.Width; ++x) values.push_back(XGetPixel(image, x, y));
    XDestroyImage(image);
    std::set<unsigned long> distinct(values.begin(), values.end());
    for (const unsigned long v : distinct) {
      XColor c{};
      c.pixel = v;
      entries.push_back(c);
    }
    XQueryColors(display_, attributes.colormap, entries.data(), static_cast<int>(entries.size()));
    for (const unsigned long v : values) {
      const auto found = std::find_if(entries.begin(), entries.end(), [v](const XColor& c) { return c.pixel == v; });
      pixels.push_back(static_cast<std::uint32_t>(found->red >> 8) << 16 |
                       static_cast<std::uint32_t>(found->green >> 8) << 8 | (found->blue >> 8));
    }
    return pixels;
  }

  // Whether the area holds both dark and light pixels: text on its background.
  static bool HasTextOnBackground(const std::vector<std::uint32_t>& pixels) {
    const auto brightness = [](std::uint32_t p) { return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF); };
    const bool dark = std::any_of(pixels.begin(), pixels.end(), [&](std::uint32_t p) { return brightness(p) < 200; });
    const bool light = std::any_of(pixels.begin(), pixels.end(), [&](std::uint32_t p) { return brightness(p) > 500; });
    return dark && light;
  }

  bool DefaultVisualIsDirectColor() {
    return DefaultVisual(display_, DefaultScreen(display_))->c_class == DirectColor;
  }

 private:
  std::unique_ptr<PrivateServer> server_;
};

// Xvfb -cc 5: the default visual is DirectColor, whose default colour map is left black. The
// splash takes the screen's TrueColor visual instead, for its window and its boxes alike.
TEST_F(HostileDisplayTest, ADirectColorDefaultVisualShowsThePictureAndTheBoxInTheirColours) {
  ASSERT_NO_FATAL_FAILURE(OnServer("1280x1024x24", {"-cc", "5"}));
  if (!DefaultVisualIsDirectColor()) GTEST_SKIP() << "this Xvfb gives no DirectColor default visual";
  InstallIdleTarget();
  WriteWorkFile("LumivelBackgroundPicture.bmp", testsupport::Bitmap24(Width, Height, PictureColour));
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForWindow());
  const Window window = FindWindow(WindowKind::Main);
  ASSERT_NE(window, None);
  const std::vector<std::uint32_t> shown = Shown(window, {0, 0, Width, Height - 40});
  ASSERT_EQ(shown.size(), static_cast<std::size_t>(Width) * (Height - 40));
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{10, 10}, {200, 100}, {390, 250}, {50, 200}}) {
    EXPECT_EQ(shown[static_cast<std::size_t>(y) * Width + x], PictureColour(x, y)) << x << "," << y;
  }
  // The label's text shows too, in its own colour on the picture.
  const auto before = Grab(LabelBand());
  ReportStatus("Loading the DirectColor test");
  const auto band = WaitForChange(LabelBand(), before);
  EXPECT_TRUE(band.has_value()) << "the label never changed";
  const std::vector<std::uint32_t> label = Shown(window, {0, Height - 20, Width, 20});
  EXPECT_TRUE(std::any_of(label.begin(), label.end(), [](std::uint32_t p) { return p == 0; }))
      << "black text in the label band";
  std::remove(WorkPath("waiting.tmp").c_str());
  EXPECT_EQ(WaitForExit(), 0);

  // A failure box, the picture missing: its text readable on its face.
  std::remove(WorkPath("LumivelBackgroundPicture.bmp").c_str());
  Start();
  const Window box = WaitForWindow(WindowKind::Dialog);
  ASSERT_NE(box, None);
  const Geometry place = GeometryOf(box);
  EXPECT_TRUE(HasTextOnBackground(Shown(box, {0, 0, place.Width, place.Height}))) << "dark text on a light face";
  PressKey(XK_Return);
  EXPECT_EQ(WaitForExit(), 1);
}

// A fontconfig configuration that names no font folder: fontconfig starts, and finds nothing.
// The label and the boxes fall back on the server's core font.
TEST_F(HostileDisplayTest, WithoutAnyFontTheLabelAndTheBoxesUseTheServersCoreFont) {
  WriteWorkFile("no-fonts.conf",
                "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                "<fontconfig><cachedir>" + WorkPath("fontconfig-cache") + "</cachedir></fontconfig>\n");
  setenv("FONTCONFIG_FILE", WorkPath("no-fonts.conf").c_str(), 1);
  InstallIdleTarget();
  WritePicture("LumivelBackgroundPicture.bmp", Width, Height);
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForWindow());
  // BandFor fails the test when the label never shows a text: without a font, it drew none.
  const auto empty = BandFor("");
  const auto text = BandFor("Loading in the core font");
  EXPECT_FALSE(text.empty());
  EXPECT_NE(text, empty) << "the label's text shows";
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  std::remove(WorkPath("waiting.tmp").c_str());

  // The picture missing: the box comes on screen, with its text, and is answered.
  std::remove(WorkPath("LumivelBackgroundPicture.bmp").c_str());
  Start();
  const Window box = WaitForWindow(WindowKind::Dialog);
  ASSERT_NE(box, None) << "no box on screen";
  EXPECT_EQ(MessageText(box),
            "Cannot open file LumivelBackgroundPicture.bmp.\n\nThe file path, its name, or its extension may be "
            "invalid or they don't exist.");
  const Geometry place = GeometryOf(box);
  EXPECT_TRUE(HasTextOnBackground(Shown(box, {0, 0, place.Width, place.Height}))) << "its text drawn";
  PressKey(XK_Return);
  EXPECT_EQ(WaitForExit(), 1);
}

}  // namespace
}  // namespace windowtest
