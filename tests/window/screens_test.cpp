// Window tests: the splash and its message box on screens other than the test command's own
// 24-bit one, each on an X server the test starts: fewer colours, two monitors, a small screen,
// and a server that never answers.
#include "tests/window/splash_harness.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "tests/support/bmp_writer.h"

namespace windowtest {
namespace {

const char* const Picture = "LumivelBackgroundPicture.bmp";
constexpr int Width = 400, Height = 300;

class ScreensTest : public SplashTest {
 protected:
  // Under Wine the screen is Wine's to map onto the Windows program, which has none of these
  // choices to make; and Wine opens the display itself, before the program runs.
  void SetUp() override {
    if (UnderWine()) GTEST_SKIP() << "the Windows build sees the screen through Wine";
    SplashTest::SetUp();
  }

  // Runs the rest of the test on a server of its own with this screen.
  void OnServer(const std::string& screen, const std::vector<std::string>& extra = {}) {
    server_ = std::make_unique<PrivateServer>(screen, extra);
    ASSERT_TRUE(UseServer(server_->Name()));
  }

  int ScreenWidth() { return DisplayWidth(display_, DefaultScreen(display_)); }
  int ScreenHeight() { return DisplayHeight(display_, DefaultScreen(display_)); }

  // The most a channel of `got` is off from `want`.
  static int Distance(std::uint32_t got, std::uint32_t want) {
    int most = 0;
    for (int shift = 0; shift <= 16; shift += 8)
      most = std::max(most, std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)));
    return most;
  }

 private:
  std::unique_ptr<PrivateServer> server_;
};

struct DepthCase {
  const char* Name;
  const char* Screen;
  int Tolerance;  // the most a channel may be off from the picture on this screen
  int Average;    // and the most its worst channel may be off on average
};

void PrintTo(const DepthCase& c, std::ostream* out) { *out << c.Name; }

// A 6x6x6 cube is 51 apart a channel, and the nearest entry by the eye's weights may trade a
// little more of one channel for less of another, but never more than one step of the cube; the
// worst of three channels is then about 19 off on average. 5 and 6 bits a channel are at most 4
// off, the worst of the three about 3.
const DepthCase Depths[] = {
    {"PseudoColor8", "1280x1024x8", 51, 22},
    {"TrueColor16", "1280x1024x16", 4, 3},
    {"TrueColor24", "1280x1024x24", 0, 0},
};

class DepthTest : public ScreensTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(DepthTest, ThePicturePaintsInItsNearestColours) {
  ASSERT_NO_FATAL_FAILURE(OnServer(GetParam().Screen));
  WritePicture(Picture, Width, Height);
  InstallIdleTarget();
  Start();
  const Window window = WaitForWindow(WindowKind::Main);
  ASSERT_NE(window, None) << "the picture never came on screen";

  const Geometry geometry = GeometryOf(window);
  window_ = geometry;
  const auto pixels = Grab(geometry);
  ASSERT_EQ(pixels.size(), static_cast<std::size_t>(Width * Height));
  int worst = 0, black = 0;
  long total = 0;
  // Above the label's band, where only the picture is.
  for (int y = 0; y < Height - 24; ++y)
    for (int x = 0; x < Width; ++x) {
      const std::uint32_t want = testsupport::TestPattern(x, y, Height);
      const int off = Distance(pixels[y * Width + x], want);
      worst = std::max(worst, off);
      total += off;
      if (pixels[y * Width + x] == 0 && Distance(0, want) > GetParam().Tolerance) ++black;
    }
  EXPECT_LE(worst, GetParam().Tolerance) << "the most a channel is off";
  EXPECT_LE(total / (Width * (Height - 24)), GetParam().Average) << "on average";
  EXPECT_EQ(black, 0) << "pixels left black";

  // The splash still follows its status file, and ends once it is deleted.
  EXPECT_FALSE(BandFor("Step 3 of 5").empty());
  std::remove(WorkPath("waiting.tmp").c_str());
  EXPECT_EQ(WaitForExit(), 0);
}

TEST_P(DepthTest, TheMessageBoxIsInItsOwnColours) {
  ASSERT_NO_FATAL_FAILURE(OnServer(GetParam().Screen));
  // A picture that is no bitmap: the box of an error, with its stop sign.
  WriteWorkFile(Picture, std::string("GIF89a, certainly not a bitmap"));
  InstallIdleTarget();
  Start();
  const Window box = WaitForWindow(WindowKind::Dialog);
  ASSERT_NE(box, None);
  const Geometry geometry = GeometryOf(box);
  const auto pixels = Grab(geometry);
  ASSERT_EQ(pixels.size(), static_cast<std::size_t>(geometry.Width * geometry.Height));
  const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * geometry.Width + x)]; };
  // Where the box's layout puts its face, the stop sign's disc, the OK button and its frame.
  const int buttonLeft = (geometry.Width - 75) / 2, buttonTop = geometry.Height - 16 - 23;
  struct Spot {
    const char* What;
    int X, Y;
    std::uint32_t Colour;
  };
  const Spot spots[] = {
      {"face", 4, 4, 0xF0F0F0},
      {"face beside the button", buttonLeft - 8, buttonTop + 10, 0xF0F0F0},
      {"stop sign", 16 + 16, 16 + 4, 0xD0312D},
      {"button", buttonLeft + 3, buttonTop + 3, 0xE1E1E1},
      {"button frame", buttonLeft, buttonTop + 11, 0x0078D7},
  };
  for (const Spot& spot : spots)
    EXPECT_LE(Distance(at(spot.X, spot.Y), spot.Colour), GetParam().Tolerance)
        << spot.What << " is " << std::hex << at(spot.X, spot.Y) << ", not near " << spot.Colour;
  PressKey(XK_Return);
  EXPECT_EQ(WaitForExit(), 1);
}

INSTANTIATE_TEST_SUITE_P(Screens, DepthTest, ::testing::ValuesIn(Depths),
                         [](const ::testing::TestParamInfo<DepthCase>& info) { return std::string(info.param.Name); });

// Two monitors side by side, the primary on the right, as `xrandr --setmonitor` makes them.
void SetMonitors(Display* display, int screenWidth, int screenHeight) {
  const Window root = DefaultRootWindow(display);
  struct Half {
    const char* Name;
    int X;
    bool Primary;
  };
  for (const Half half : {Half{"LEFT", 0, false}, Half{"RIGHT", screenWidth / 2, true}}) {
    XRRMonitorInfo* monitor = XRRAllocateMonitor(display, 0);
    monitor->name = XInternAtom(display, half.Name, False);
    monitor->primary = half.Primary;
    monitor->x = half.X;
    monitor->y = 0;
    monitor->width = screenWidth / 2;
    monitor->height = screenHeight;
    monitor->mwidth = 340;
    monitor->mheight = 270;
    XRRSetMonitor(display, root, monitor);
    XRRFreeMonitors(monitor);
  }
  XSync(display, False);
}

TEST_F(ScreensTest, TwoMonitorsCentreTheSplashAndItsBoxOnThePrimaryOne) {
  ASSERT_NO_FATAL_FAILURE(OnServer("2560x1024x24"));
  SetMonitors(display_, 2560, 1024);
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(display_, DefaultRootWindow(display_), True, &count);
  ASSERT_NE(monitors, nullptr);
  bool rightIsPrimary = false;
  for (int i = 0; i < count; ++i) rightIsPrimary |= monitors[i].primary && monitors[i].x == 1280;
  XRRFreeMonitors(monitors);
  ASSERT_TRUE(rightIsPrimary) << "the server did not take the monitors";

  WritePicture(Picture, Width, Height);
  InstallIdleTarget();
  Start();
  const Window window = WaitForWindow(WindowKind::Main);
  ASSERT_NE(window, None);
  const Geometry splash = GeometryOf(window);
  EXPECT_EQ(splash.X, 1280 + (1280 - Width) / 2);
  EXPECT_EQ(splash.Y, (1024 - Height) / 2);
  std::remove(WorkPath("waiting.tmp").c_str());
  EXPECT_EQ(WaitForExit(), 0);

  std::remove(WorkPath(Picture).c_str());
  Start();
  const Window box = WaitForWindow(WindowKind::Dialog);
  ASSERT_NE(box, None);
  const Geometry dialog = GeometryOf(box);
  EXPECT_EQ(dialog.X, 1280 + (1280 - dialog.Width) / 2);
  EXPECT_EQ(dialog.Y, (1024 - dialog.Height) / 2);
  PressKey(XK_Escape);
  EXPECT_EQ(WaitForExit(), 1);
}

struct LongNameCase {
  const char* Name;
  const char* Screen;  // nullptr: the test command's own
  std::size_t Length;
  const char* Unit;  // repeated to that length
};

void PrintTo(const LongNameCase& c, std::ostream* out) { *out << c.Name; }

class LongNameTest : public ScreensTest, public ::testing::WithParamInterface<LongNameCase> {};

TEST_P(LongNameTest, TheMessageBoxStaysOnTheScreenWithItsButton) {
  if (GetParam().Screen) {
    ASSERT_NO_FATAL_FAILURE(OnServer(GetParam().Screen));
  }
  std::string name;
  while (name.size() < GetParam().Length) name += GetParam().Unit;
  name.resize(GetParam().Length);
  WriteWorkFile("LumivelConfiguration.cfg", name + "\nDemo.exe\nHello\n");
  InstallIdleTarget();
  Start();
  const Window box = WaitForWindow(WindowKind::Dialog);
  ASSERT_NE(box, None);
  const Geometry geometry = GeometryOf(box);
  RecordProperty("box", std::to_string(geometry.Width) + "x" + std::to_string(geometry.Height));
  EXPECT_GE(geometry.X, 0);
  EXPECT_GE(geometry.Y, 0);
  EXPECT_LE(geometry.X + geometry.Width, ScreenWidth());
  EXPECT_LE(geometry.Y + geometry.Height, ScreenHeight());
  // The OK button's frame is where the layout puts it, on the screen.
  const int buttonLeft = geometry.X + (geometry.Width - 75) / 2, buttonTop = geometry.Y + geometry.Height - 16 - 23;
  const auto frame = Grab({buttonLeft, buttonTop + 11, 1, 1});
  ASSERT_EQ(frame.size(), 1u);
  EXPECT_LE(Distance(frame[0], 0x0078D7), 4) << "the button frame";
  // What the box says is still there, for whoever reads it without the pixels.
  EXPECT_EQ(MessageText(box).rfind("Cannot open file " + name.substr(0, 200), 0), 0u);
  PressKey(XK_Return);
  EXPECT_EQ(WaitForExit(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Names, LongNameTest,
    ::testing::Values(LongNameCase{"OneWordOnTheTestScreen", nullptr, 100000, "W"},
                      LongNameCase{"ManyWordsOnTheTestScreen", nullptr, 100000, "picture "},
                      LongNameCase{"OneWordOnASmallScreen", "640x480x24", 100000, "W"},
                      LongNameCase{"ShortOnATinyScreen", "320x200x24", 300, "i"}),
    [](const ::testing::TestParamInfo<LongNameCase>& info) { return std::string(info.param.Name); });

// A socket where an X server would listen, that takes connections and never says a word.
class SilentServer {
 public:
  SilentServer() {
    mkdir("/tmp/.X11-unix", 01777);
    for (int number = 180; number < 400 && display_.empty(); ++number) {
      const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
      const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
      if (access(path.c_str(), F_OK) == 0 || access(lock.c_str(), F_OK) == 0) continue;
      fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
      if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd_, 8) == 0) {
        path_ = path;
        display_ = ":" + std::to_string(number);
      } else {
        close(fd_);
        fd_ = -1;
      }
    }
  }
  ~SilentServer() {
    if (fd_ >= 0) close(fd_);
    if (!path_.empty()) unlink(path_.c_str());
  }
  const std::string& Name() const { return display_; }

 private:
  int fd_ = -1;
  std::string path_, display_;
};

TEST_F(ScreensTest, ADisplayThatNeverAnswersEndsTheSplashWithOneLine) {
  SilentServer silent;
  ASSERT_FALSE(silent.Name().empty());
  WritePicture(Picture, 40, 30);
  InstallIdleTarget();
  const std::string ours = std::getenv("DISPLAY");
  setenv("DISPLAY", silent.Name().c_str(), 1);
  Start();
  setenv("DISPLAY", ours.c_str(), 1);
  EXPECT_EQ(WaitForExit(), 1);
  EXPECT_EQ(ReadWorkFile("stderr.log"), "Cannot open the display " + silent.Name() + ": it does not answer.\n");
  EXPECT_FALSE(WorkFileExists("waiting.tmp")) << "nothing is written";
  EXPECT_FALSE(WorkFileExists("target.log")) << "nothing is launched";
}

// A display that lets in only who shows its cookie: the splash, whose start opens two
// connections, shows them the cookie of the authority file, and without it fails as one does.
TEST_F(ScreensTest, ADisplayThatAsksForACookieGetsOneOnEveryConnection) {
  // One entry for any address and display: the wild family, an empty address and number.
  std::string entry;
  const auto counted = [&entry](const std::string& bytes) {
    entry += static_cast<char>(bytes.size() >> 8);
    entry += static_cast<char>(bytes.size() & 0xFF);
    entry += bytes;
  };
  entry += "\xFF\xFF";
  counted("");
  counted("");
  counted("MIT-MAGIC-COOKIE-1");
  counted("0123456789abcdef");
  const std::string authority = WorkPath("authority");
  WriteWorkFile("authority", entry);
  const char* before = std::getenv("XAUTHORITY");
  const std::string saved = before ? before : "";
  setenv("XAUTHORITY", authority.c_str(), 1);
  ASSERT_NO_FATAL_FAILURE(OnServer("1280x1024x24", {"-auth", authority}));
  WritePicture(Picture, Width, Height);
  InstallIdleTarget();
  Start();
  const Window window = WaitForWindow(WindowKind::Main);
  EXPECT_NE(window, None) << ReadWorkFile("stderr.log");
  std::remove(WorkPath("waiting.tmp").c_str());
  EXPECT_EQ(WaitForExit(), 0);

  // Another cookie: no connection is let in.
  WriteWorkFile("wrong", entry.substr(0, entry.size() - 16) + "fedcba9876543210");
  setenv("XAUTHORITY", WorkPath("wrong").c_str(), 1);
  Start();
  if (before) {
    setenv("XAUTHORITY", saved.c_str(), 1);
  } else {
    unsetenv("XAUTHORITY");
  }
  EXPECT_EQ(WaitForExit(), 1);
  // After what Xlib says of the refusal.
  EXPECT_NE(ReadWorkFile("stderr.log").find("Cannot open the display "), std::string::npos) << ReadWorkFile("stderr.log");
}

}  // namespace
}  // namespace windowtest
