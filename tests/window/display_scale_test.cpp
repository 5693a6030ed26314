// Window tests: the splash on a scaled display. Natively the scale is the Xft.dpi resource the
// desktop sets on the X server (each case gets a server of its own, its resources set as xrdb
// sets them); under Wine it is the LogPixels setting of the prefix.
#include "tests/window/splash_harness.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/bmp_writer.h"

extern char** environ;

namespace windowtest {
namespace {

const char* const Picture = "LumivelBackgroundPicture.bmp";
constexpr int Width = 400, Height = 300, Block = 100;

// 4 x 3 flat blocks of 100 x 100; the bottom row light, so that the black label shows over it.
std::uint32_t BlockColour(int x, int y) {
  static const std::uint32_t colours[3][4] = {{0x1060A0, 0xA01060, 0x60A010, 0x303030},
                                              {0x4080C0, 0xC04080, 0x80C040, 0x905020},
                                              {0xE0E0C0, 0xD0E8F0, 0xF0E0D0, 0xE8F0D8}};
  return colours[y / Block][x / Block];
}

int Scaled(int designed, double scale) { return static_cast<int>(std::lround(designed * scale)); }

// Where the text is in an area: the bounds of its dark pixels.
struct Ink {
  int Left = -1, Top = -1, Right = -1, Bottom = -1;
  bool Found() const { return Left >= 0; }
  int Height() const { return Bottom - Top + 1; }
};

Ink InkIn(const std::vector<std::uint32_t>& pixels, int width) {
  Ink ink;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::uint32_t p = pixels[i];
    if (((p >> 16) & 0xFF) > 0x60 || ((p >> 8) & 0xFF) > 0x60 || (p & 0xFF) > 0x60) continue;
    const int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
    if (!ink.Found()) ink = {x, y, x, y};
    ink.Left = std::min(ink.Left, x);
    ink.Right = std::max(ink.Right, x);
    ink.Top = std::min(ink.Top, y);
    ink.Bottom = std::max(ink.Bottom, y);
  }
  return ink;
}

class DisplayScaleTest : public SplashTest {
 protected:
  void TearDown() override {
    if (UnderWine() && wineScaleSet_) SetWineLogPixels(0);
    SplashTest::TearDown();
  }

  // From here on the program starts on a display of this many pixels per inch; 0 sets none, as
  // on a desktop that was never scaled.
  void AtDpi(int dpi) {
    if (UnderWine()) {
      ASSERT_TRUE(SetWineLogPixels(dpi));
      wineScaleSet_ = true;
      return;
    }
    server_ = std::make_unique<PrivateServer>("1280x1024x24");
    ASSERT_TRUE(UseServer(server_->Name()));
    if (dpi == 0) return;
    // Among the other settings a desktop keeps there.
    const std::string resources =
        "Xft.antialias:\t1\nXft.dpi:\t" + std::to_string(dpi) + "\nXft.hinting:\t1\nXft.rgba:\tnone\n";
    XChangeProperty(display_, DefaultRootWindow(display_), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
    XSync(display_, False);
  }

  int ScreenWidth() { return DisplayWidth(display_, DefaultScreen(display_)); }
  int ScreenHeight() { return DisplayHeight(display_, DefaultScreen(display_)); }

  // The label's ink, once it has been drawn in the window's bottom `band` rows.
  Ink WaitForLabel(const Geometry& window, int band) {
    const Geometry area{window.X, window.Y + window.Height - band, window.Width, band};
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    Ink ink;
    while (!(ink = InkIn(Grab(area), area.Width)).Found() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(10ms);
    if (ink.Found()) {
      // Drawn at once, but give a slow server a moment to finish the band.
      std::this_thread::sleep_for(100ms);
      ink = InkIn(Grab(area), area.Width);
    }
    return ink;
  }

  Geometry BoxAt(int dpi) {
    EXPECT_NO_FATAL_FAILURE(AtDpi(dpi));
    Start();
    const Window box = WaitForWindow(WindowKind::Dialog);
    EXPECT_NE(box, None) << "no box at " << dpi;
    if (box == None) return {};
    return GeometryOf(box);
  }

 private:
  // Under Wine: LogPixels in the prefix's desktop settings, which each program reads as it
  // starts; 0 removes it again.
  bool SetWineLogPixels(int dpi) {
    std::vector<std::string> arguments{UnderTest().Loader, "reg"};
    if (dpi) {
      arguments.insert(arguments.end(), {"add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t",
                                         "REG_DWORD", "/d", std::to_string(dpi), "/f"});
    } else {
      arguments.insert(arguments.end(), {"delete", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/f"});
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && (WEXITSTATUS(status) == 0 || dpi == 0);
  }

  std::unique_ptr<PrivateServer> server_;
  bool wineScaleSet_ = false;
};

struct ScaleCase {
  const char* Name;
  int Dpi;  // 0: the desktop says nothing
  double Scale;
};

void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.Name; }

class ScaleTest : public DisplayScaleTest, public ::testing::WithParamInterface<ScaleCase> {};

// The window is the designed size times the scale, centred; each block of the picture keeps its
// colour at its centre; the label starts 8 times the scale from the left, its top 20 times the
// scale above the bottom, in letters the scale's times as tall.
TEST_P(ScaleTest, TheWindowPictureAndLabelAreScaled) {
  const double scale = GetParam().Scale;
  ASSERT_NO_FATAL_FAILURE(AtDpi(GetParam().Dpi));
  WriteWorkFile(Picture, testsupport::Bitmap24(Width, Height, BlockColour));
  InstallIdleTarget();
  Start();
  const Window window = WaitForWindow(WindowKind::Main);
  ASSERT_NE(window, None);
  const Geometry g = GeometryOf(window);
  const int width = Scaled(Width, scale), height = Scaled(Height, scale);
  EXPECT_EQ(g.Width, width);
  EXPECT_EQ(g.Height, height);
  EXPECT_EQ(g.X, (ScreenWidth() - width) / 2);
  EXPECT_EQ(g.Y, (ScreenHeight() - height) / 2);

  const Ink ink = WaitForLabel(g, Scaled(20, scale));
  ASSERT_TRUE(ink.Found()) << "no label";
  const auto pixels = Grab(g);
  ASSERT_EQ(pixels.size(), static_cast<std::size_t>(g.Width) * g.Height);
  for (int by = 0; by < Height / Block; ++by)
    for (int bx = 0; bx < Width / Block; ++bx) {
      const int x = Scaled(bx * Block + Block / 2, scale), y = Scaled(by * Block + Block / 2, scale);
      EXPECT_EQ(pixels[static_cast<std::size_t>(y) * g.Width + x], BlockColour(bx * Block, by * Block))
          << "block " << bx << "," << by;
    }
  RecordProperty("ink", std::to_string(ink.Left) + "," + std::to_string(ink.Top) + " " +
                            std::to_string(ink.Right - ink.Left + 1) + "x" + std::to_string(ink.Height()));
  // The first letter starts at the label's left edge, give or take its side bearing.
  EXPECT_GE(ink.Left, Scaled(8, scale) - 1);
  EXPECT_LE(ink.Left, Scaled(8, scale) + Scaled(3, scale));
  // "Loading": from the top of the L to the bottom of the g, about the font's 11 pixels at 96.
  EXPECT_GE(ink.Height(), Scaled(9, scale)) << "the label's letters are as tall as the scale makes them";
  EXPECT_LE(ink.Height(), Scaled(14, scale));

  std::remove(WorkPath("waiting.tmp").c_str());
  EXPECT_EQ(WaitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaleTest,
                         ::testing::Values(ScaleCase{"Unset", 0, 1}, ScaleCase{"At96", 96, 1},
                                           ScaleCase{"At144", 144, 1.5}, ScaleCase{"At192", 192, 2}),
                         [](const ::testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.Name); });

// A picture drawn for the scale is shown pixel for pixel, the window at its size.
TEST_F(DisplayScaleTest, AtTwiceTheScaleTheFileForItIsShownAsItIs) {
  ASSERT_NO_FATAL_FAILURE(AtDpi(192));
  WriteWorkFile(Picture, testsupport::Bitmap24(Width, Height, BlockColour));
  constexpr int DrawnWidth = 2 * Width + 2, DrawnHeight = 2 * Height;
  const auto drawn = [](int x, int y) { return testsupport::TestPattern(x, y, DrawnHeight); };
  WriteWorkFile("LumivelBackgroundPicture@2x.bmp", testsupport::Bitmap24(DrawnWidth, DrawnHeight, drawn));
  InstallIdleTarget();
  Start();
  const Window window = WaitForWindow(WindowKind::Main);
  ASSERT_NE(window, None);
  const Geometry g = GeometryOf(window);
  ASSERT_EQ(g.Width, DrawnWidth);
  ASSERT_EQ(g.Height, DrawnHeight);
  ASSERT_TRUE(WaitForLabel(g, 40).Found());
  // Above the label's band, every pixel is the file's.
  const auto pixels = Grab({g.X, g.Y, g.Width, g.Height - 40});
  int wrong = 0;
  for (int y = 0; y < g.Height - 40; ++y)
    for (int x = 0; x < g.Width; ++x)
      if (pixels[static_cast<std::size_t>(y) * g.Width + x] != drawn(x, y)) ++wrong;
  EXPECT_EQ(wrong, 0);
  std::remove(WorkPath("waiting.tmp").c_str());
  EXPECT_EQ(WaitForExit(), 0);
}

// The message box grows with the scale, its text and its metrics alike.
TEST_F(DisplayScaleTest, TheMessageBoxIsScaled) {
  WriteWorkFile(Picture, std::string("GIF89a, certainly not a bitmap"));
  InstallIdleTarget();
  const Geometry designed = BoxAt(96);
  ASSERT_FALSE(designed.Empty());
  PressKey(XK_Escape);
  ASSERT_EQ(WaitForExit(), 1);

  const Geometry scaled = BoxAt(192);
  ASSERT_FALSE(scaled.Empty());
  RecordProperty("boxes", std::to_string(designed.Width) + "x" + std::to_string(designed.Height) + " then " +
                              std::to_string(scaled.Width) + "x" + std::to_string(scaled.Height));
  EXPECT_GE(scaled.Width, designed.Width * 17 / 10);
  EXPECT_GE(scaled.Height, designed.Height * 16 / 10);
  EXPECT_LE(scaled.Width, designed.Width * 23 / 10);
  if (!UnderWine()) {
    // Our own box: the OK button's frame where the layout puts it at twice the size.
    const int buttonLeft = scaled.X + (scaled.Width - 150) / 2, buttonTop = scaled.Y + scaled.Height - 32 - 46;
    const auto frame = Grab({buttonLeft, buttonTop + 22, 1, 1});
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_EQ(frame[0], 0x0078D7u) << "the button frame";
    const auto sign = Grab({scaled.X + 32 + 32, scaled.Y + 32 + 8, 1, 1});
    EXPECT_EQ(sign[0], 0xD0312Du) << "the stop sign";
  }
  PressKey(XK_Escape);
  EXPECT_EQ(WaitForExit(), 1);
}

}  // namespace
}  // namespace windowtest
