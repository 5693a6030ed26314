// Window tests: the splash window as the X server shows it, and the start-up failures a user sees.
#include "tests/window/splash_harness.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "tests/support/bmp_writer.h"
#include "tests/support/temp_dir.h"

namespace windowtest {
namespace {

const char* const Picture = "LumivelBackgroundPicture.bmp";

TEST_F(SplashTest, ShowsThePictureCentredBorderlessAndOnTop) {
  WritePicture(Picture, 400, 300);
  InstallIdleTarget();
  Start();
  const Window window = WaitForWindow(WindowKind::Main);
  ASSERT_NE(window, None);

  const Geometry geometry = GeometryOf(window);
  const int screenWidth = DisplayWidth(display_, DefaultScreen(display_));
  const int screenHeight = DisplayHeight(display_, DefaultScreen(display_));
  EXPECT_EQ(geometry.Width, 400);
  EXPECT_EQ(geometry.Height, 300);
  EXPECT_EQ(geometry.X, (screenWidth - 400) / 2);
  EXPECT_EQ(geometry.Y, (screenHeight - 300) / 2);

  const auto state = AtomListProperty(window, "_NET_WM_STATE");
  EXPECT_NE(std::find(state.begin(), state.end(), "_NET_WM_STATE_ABOVE"), state.end());
  const auto motif = CardinalProperty(window, "_MOTIF_WM_HINTS", "_MOTIF_WM_HINTS");
  ASSERT_EQ(motif.size(), 5u);
  EXPECT_TRUE(motif[0] & 2) << "the decorations field must be in force";
  EXPECT_EQ(motif[2], 0) << "no decorations";
  EXPECT_EQ(TextProperty(window, "_NET_WM_NAME"), "Lumivel");
  EXPECT_EQ(TextProperty(window, "WM_NAME"), "Lumivel");
  EXPECT_EQ(TextProperty(window, "WM_CLASS"), ProgramClass());
}

TEST_F(SplashTest, PixelsAreThePictureWithTheLabelFromXEightAboveTheBottom) {
  constexpr int Width = 400, Height = 300;
  WritePicture(Picture, Width, Height);
  InstallIdleTarget();
  Start();
  const Window window = WaitForWindow(WindowKind::Main);
  ASSERT_NE(window, None);
  const Geometry geometry = GeometryOf(window);
  const auto pixels = Grab(geometry);
  ASSERT_EQ(pixels.size(), static_cast<std::size_t>(Width * Height));

  int firstTextColumn = Width, firstTextRow = Height, lastTextRow = -1;
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) {
      if (pixels[y * Width + x] == testsupport::TestPattern(x, y, Height)) continue;
      firstTextColumn = std::min(firstTextColumn, x);
      firstTextRow = std::min(firstTextRow, y);
      lastTextRow = std::max(lastTextRow, y);
    }
  // Everything that differs from the picture is the label's text, and its glyphs start at x 8
  // (the first letter's own side bearing may add a pixel or two) in the rows from 280.
  EXPECT_GE(firstTextColumn, 8);
  EXPECT_LE(firstTextColumn, 10);
  EXPECT_GE(firstTextRow, 280);
  EXPECT_LE(firstTextRow, 284);
  EXPECT_LT(lastTextRow, Height);
  EXPECT_GT(lastTextRow, firstTextRow + 4) << "a line of 11-pixel text";
}

// A start keeps fontconfig's match for the label's font and the glyphs it drew, and the next start
// draws with them without reading fontconfig's configuration or the font file first: the same
// pixels either way, also when the kept match names a font file that has gone since, which the
// next start then looks for afresh.
TEST_F(SplashTest, TheNextStartDrawsTheSameLabelFromTheFontMatchTheFirstKept) {
  if (UnderWine()) GTEST_SKIP() << "the Windows system draws its own fonts";
  WritePicture(Picture, 400, 300);
  InstallIdleTarget();
  const std::string kept = WorkDir() + "/../cache/lumivel/font-matches";  // the harness gives each test its own
  const auto shownAndEnded = [&]() -> std::vector<std::uint32_t> {
    Start();
    const Window window = WaitForWindow(WindowKind::Main);
    if (window == None) return {};
    const auto pixels = Grab(GeometryOf(window));
    std::remove(WorkPath("waiting.tmp").c_str());
    EXPECT_EQ(WaitForExit(), 0);
    pid_ = -1;
    return pixels;
  };
  const auto first = shownAndEnded();
  ASSERT_FALSE(first.empty());
  const std::string matches = testsupport::ReadBytes(kept);
  ASSERT_NE(matches.find("\nmatch\t"), std::string::npos) << "no match kept";
  ASSERT_NE(matches.find("\nglyphs\t"), std::string::npos) << "no glyphs kept";
  EXPECT_EQ(shownAndEnded(), first) << "drawn from the kept match and glyphs";
  EXPECT_EQ(testsupport::ReadBytes(kept), matches) << "nothing new to keep";

  const std::size_t file = matches.find(":file=");
  ASSERT_NE(file, std::string::npos);
  std::string gone = matches;
  gone.insert(file + 6, "/gone");
  testsupport::WriteBytes(kept, gone);
  EXPECT_EQ(shownAndEnded(), first) << "a kept font file that has gone";
}

// The picture may show before the label's text; once it does, every frame until the text is
// complete holds the picture, with the text drawn over it: no pixel of the picture is cleared,
// repainted in another colour or drawn twice over (text only darkens the light band).
TEST_F(SplashTest, OnceThePictureShowsTheLabelComesOverItWithoutAnyPixelFlickering) {
  constexpr int Width = 400, Height = 300;
  WritePicture(Picture, Width, Height);
  InstallIdleTarget();
  Start();
  Window window = None;
  const auto deadline = std::chrono::steady_clock::now() + Patience;
  while (!(window = FindWindow(WindowKind::Main)) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  ASSERT_NE(window, None);
  const Geometry geometry = GeometryOf(window);
  ASSERT_EQ(geometry.Width, Width);
  ASSERT_EQ(geometry.Height, Height);

  // Frames as fast as the server hands them out, from the first that shows the whole picture
  // outside the label's rows to the first whose label rows hold its text.
  int framesWithPicture = 0;
  bool labelShown = false;
  std::vector<std::uint32_t> previous;
  const auto keepsItsText = [&](const std::vector<std::uint32_t>& frame) {
    for (int i = 0; i < Width * Height; ++i)
      if (previous[i] != testsupport::TestPattern(i % Width, i / Width, Height) && frame[i] != previous[i])
        return ::testing::AssertionFailure()
               << "pixel " << i % Width << "," << i / Width << " changed after it showed text";
    return ::testing::AssertionSuccess();
  };
  while (!labelShown && std::chrono::steady_clock::now() < deadline) {
    const auto frame = Grab(geometry);
    ASSERT_EQ(frame.size(), static_cast<std::size_t>(Width * Height));
    bool picture = true;
    for (int y = 0; y < Height - 24 && picture; ++y)
      for (int x = 0; x < Width && picture; ++x)
        picture = frame[y * Width + x] == testsupport::TestPattern(x, y, Height);
    if (!picture) {
      ASSERT_EQ(framesWithPicture, 0) << "the picture was on screen and then was not";
      continue;
    }
    if (framesWithPicture++ > 0) {
      ASSERT_TRUE(keepsItsText(frame)) << "frame " << framesWithPicture;
    }
    int text = 0;
    for (int y = Height - 24; y < Height; ++y)
      for (int x = 0; x < Width; ++x) {
        const std::uint32_t have = frame[y * Width + x], want = testsupport::TestPattern(x, y, Height);
        if (have == want) continue;
        // A text pixel: black blended over the picture, within the label's rows, every channel
        // at most the picture's own.
        const bool darker = (have & 0xFF) <= (want & 0xFF) && (have >> 8 & 0xFF) <= (want >> 8 & 0xFF) &&
                            (have >> 16 & 0xFF) <= (want >> 16 & 0xFF);
        ASSERT_TRUE(darker && x >= 8 && y >= Height - 20)
            << "pixel " << x << "," << y << " is neither the picture nor text over it, frame " << framesWithPicture;
        ++text;
      }
    labelShown = text >= 20;
    previous = frame;
  }
  ASSERT_TRUE(labelShown) << "the label never showed over the picture";
  // And the text stays as it was drawn.
  EXPECT_TRUE(keepsItsText(Grab(geometry)));
}

// The first frame sends the picture straight from its file; what another window covered and
// then uncovered is drawn again from it, picture and label as they were.
TEST_F(SplashTest, WhatAnotherWindowCoveredIsDrawnAgainAsItWas) {
  WritePicture(Picture, 400, 300);
  InstallIdleTarget();
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForWindow());
  ASSERT_FALSE(BandFor("Covered, then shown again").empty());
  const std::vector<std::uint32_t> shown = Grab(window_);

  // Over the label's band and most of the picture, past its bottom edge.
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = BlackPixel(display_, DefaultScreen(display_));
  const Window cover = XCreateWindow(display_, DefaultRootWindow(display_), window_.X + 30, window_.Y + 40, 300,
                                     window_.Height, 0, CopyFromParent, InputOutput, CopyFromParent,
                                     CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(display_, cover);
  XSync(display_, False);
  ASSERT_TRUE(WaitForChange(window_, shown).has_value()) << "the cover never showed";
  XDestroyWindow(display_, cover);
  XSync(display_, False);

  std::vector<std::uint32_t> now;
  const auto deadline = std::chrono::steady_clock::now() + Patience;
  while ((now = Grab(window_)) != shown && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(2ms);
  EXPECT_TRUE(now == shown) << "the uncovered part was not drawn again as it was";
}

TEST_F(SplashTest, PictureWiderThanTheScreenStartsAtTheLeftEdgeAndStaysCentredVertically) {
  const int screenWidth = DisplayWidth(display_, DefaultScreen(display_));
  const int screenHeight = DisplayHeight(display_, DefaultScreen(display_));
  WritePicture(Picture, screenWidth + 120, 200);
  InstallIdleTarget();
  Start();
  const Window window = WaitForWindow(WindowKind::Main);
  ASSERT_NE(window, None);
  const Geometry geometry = GeometryOf(window);
  EXPECT_EQ(geometry.X, 0);
  EXPECT_EQ(geometry.Y, (screenHeight - 200) / 2);
  EXPECT_EQ(geometry.Width, screenWidth + 120);
}

struct FailureCase {
  const char* Name;
  std::vector<std::uint8_t> Picture;  // empty: no picture file at all
  const char* Message;
  unsigned long Answer;
};

void PrintTo(const FailureCase& failure, std::ostream* out) { *out << failure.Name; }

class StartupFailureTest : public SplashTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StartupFailureTest, ShowsOneBoxWithoutTheWindowAndEndsWithStatusOne) {
  const FailureCase& failure = GetParam();
  if (!failure.Picture.empty()) WriteWorkFile(Picture, failure.Picture);
  InstallIdleTarget();
  Start();
  const Window box = WaitForWindow(WindowKind::Dialog);
  ASSERT_NE(box, None);
  EXPECT_EQ(TextProperty(box, "_NET_WM_NAME"), "Lumivel");
  EXPECT_EQ(MessageText(box), failure.Message);
  EXPECT_EQ(FindWindow(WindowKind::Main), static_cast<Window>(None)) << "the splash window never shows";

  PressKey(failure.Answer);
  EXPECT_EQ(WaitForExit(), 1);
  EXPECT_FALSE(WorkFileExists("waiting.tmp")) << "nothing is written after a failed start";
  EXPECT_FALSE(WorkFileExists("target.log")) << "nothing is launched after a failed start";
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

INSTANTIATE_TEST_SUITE_P(
    Pictures, StartupFailureTest,
    ::testing::Values(
        FailureCase{"Missing", {},
                    "Cannot open file LumivelBackgroundPicture.bmp.\n\nThe file path, its name, or its "
                    "extension may be invalid or they don't exist.",
                    XK_Escape},
        FailureCase{"NotABitmap", Bytes("GIF89a, certainly not a bitmap"), "Bitmap image is not valid.",
                    XK_Return},
        FailureCase{"CutShort", Bytes("BM\x10\x00"), "Stream read error.", XK_space}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.Name); });

TEST_F(SplashTest, TheWindowManagersCloseRequestEndsTheProgramWithStatusZero) {
  WritePicture(Picture, 120, 90);
  InstallIdleTarget();
  Start();
  const Window window = WaitForWindow(WindowKind::Main);
  ASSERT_NE(window, None);
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = window;
  close.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &close);
  XFlush(display_);
  EXPECT_EQ(WaitForExit(), 0);
  EXPECT_EQ(ReadWorkFile("waiting.tmp"), "Loading . . .") << "the status file is never deleted by the splash";
}

TEST_F(SplashTest, ZeroBytePictureRunsOnWithNothingToShow) {
  WriteWorkFile(Picture, std::string());
  InstallIdleTarget();
  Start();
  EXPECT_EQ(WaitForExit(800ms), std::nullopt) << "still running, no crash";
  EXPECT_EQ(FindWindow(WindowKind::Main), static_cast<Window>(None));
  EXPECT_EQ(FindWindow(WindowKind::Dialog), static_cast<Window>(None));
  EXPECT_EQ(ReadWorkFile("waiting.tmp"), "Loading . . .");
  EXPECT_TRUE(WaitForWorkFile("target.log")) << "the target is started as with any picture";
  // Nothing shows, and still the target's deleting the status file is what ends the splash.
  std::remove(WorkPath("waiting.tmp").c_str());
  EXPECT_EQ(WaitForExit(), 0);
}

TEST_F(SplashTest, WithoutADisplayItSaysSoInOneLineAndEndsWithStatusOne) {
  if (UnderWine()) GTEST_SKIP() << "a Windows program always has a desktop; Wine itself needs the display";
  WritePicture(Picture, 40, 30);
  InstallIdleTarget();
  Start(false);
  EXPECT_EQ(WaitForExit(), 1);
  EXPECT_EQ(ReadWorkFile("stderr.log"), "Cannot open the display: DISPLAY is not set.\n");
  EXPECT_FALSE(WorkFileExists("waiting.tmp"));
  EXPECT_FALSE(WorkFileExists("target.log"));
}

}  // namespace
}  // namespace windowtest
