// Window tests: hostile status files, pictures and names, a target that rewrites as fast as it
// can, and a display server that goes away.
#include "tests/window/splash_harness.h"

#include <X11/keysym.h>
#include <errno.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "tests/support/bmp_writer.h"

namespace windowtest {
namespace {

constexpr int Width = 400, Height = 300;

class ReliabilityTest : public SplashTest {
 protected:
  void StartWithPicture(int width = Width, int height = Height) {
    WritePicture("LumivelBackgroundPicture.bmp", width, height);
    ASSERT_NO_FATAL_FAILURE(StartAndWaitForWindow());
  }
};

// Alternates rewriting the status file in place and renaming a new one over it until `stopFile`
// appears, then deletes it: a process of the test's own, so that it plays the target for either
// build.
pid_t StartRewriter(const std::string& statusFile, const std::string& stopFile) {
  const pid_t rewriter = fork();
  if (rewriter != 0) return rewriter;
  const std::string draft = statusFile + ".new";
  while (access(stopFile.c_str(), F_OK) != 0) {
    std::ofstream(statusFile, std::ios::trunc) << "Line A\n";
    std::ofstream(draft, std::ios::trunc) << "Line B\n";
    std::rename(draft.c_str(), statusFile.c_str());
  }
  std::remove(statusFile.c_str());
  _exit(0);
}

// The rewriting goes on for as many screenshots as the test takes, however slowly it takes them.
TEST_F(ReliabilityTest, ATargetRewritingAsFastAsItCanOnlyEverShowsItsOwnLines) {
  InstallIdleTarget();
  ASSERT_NO_FATAL_FAILURE(StartWithPicture());
  std::set<std::vector<std::uint32_t>> allowed = {BandFor("Line A"), BandFor("Line B"), BandFor("")};
  ASSERT_EQ(allowed.size(), 3u);
  const long memoryBefore = MemoryKiB(pid_, "VmRSS");

  const pid_t rewriter = StartRewriter(WorkPath("waiting.tmp"), WorkPath("stop-rewriting"));
  constexpr int Samples = 1000;
  int unexpected = 0;
  for (int sample = 0; sample < Samples; ++sample) {
    if (allowed.count(Grab(LabelBand())) == 0) ++unexpected;
    std::this_thread::sleep_for(7ms);
  }
  const long memoryAfter = MemoryKiB(pid_, "VmRSS");
  WriteWorkFile("stop-rewriting", std::string());
  waitpid(rewriter, nullptr, 0);
  EXPECT_FALSE(WorkFileExists("waiting.tmp"));
  EXPECT_EQ(WaitForExit(), 0);
  EXPECT_EQ(unexpected, 0) << "of " << Samples << " screenshots of the label";
  if (MeasuresMemory) {
    EXPECT_LT(memoryAfter - memoryBefore, 1024) << "KiB grown over the run";
  }
}

TEST_F(ReliabilityTest, AHundredMegabyteFirstLineDrawsWhatFitsAndTheSplashGoesOn) {
  InstallIdleTarget();
  ASSERT_NO_FATAL_FAILURE(StartWithPicture());
  const auto small = BandFor("small");
  std::string huge(100u << 20, 'W');
  huge += "\nsecond line";
  const auto wide = BandFor(huge);
  EXPECT_NE(wide, small);
  // It still follows the file: back to the short text.
  EXPECT_EQ(BandFor("small"), small);
  if (MeasuresMemory) {
    const long peak = MemoryKiB(pid_, "VmHWM");
    EXPECT_LT(peak, 3 * 100 * 1024 + 32 * 1024) << "KiB at the peak: about the line, not more";
  }
  std::remove(WorkPath("waiting.tmp").c_str());
  EXPECT_EQ(WaitForExit(), 0);
}

TEST_F(ReliabilityTest, ABigPictureLoadsAndShowsFromTheTopLeftCorner) {
  InstallIdleTarget();
  constexpr int BigWidth = 4000, BigHeight = 3000;
  ASSERT_NO_FATAL_FAILURE(StartWithPicture(BigWidth, BigHeight));
  EXPECT_EQ(window_.X, 0);
  EXPECT_EQ(window_.Y, 0);
  // Wine marks a window that covers the whole screen full-screen, and the window manager then
  // fits it to the screen; Windows itself keeps the size.
  if (!UnderWine()) {
    EXPECT_EQ(window_.Width, BigWidth);
    EXPECT_EQ(window_.Height, BigHeight);
  }
  const auto corner = Grab({0, 0, 64, 64});
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      ASSERT_EQ(corner[y * 64 + x], testsupport::TestPattern(x, y, BigHeight)) << x << "," << y;
}

struct SameLookCase {
  const char* Name;
  std::string Written;
  std::string Lookalike;  // another text that must draw exactly the same
};

void PrintTo(const SameLookCase& c, std::ostream* out) { *out << c.Name; }

class CaptionBytesTest : public ReliabilityTest, public ::testing::WithParamInterface<SameLookCase> {};

TEST_P(CaptionBytesTest, DrawsTheSameAsItsLookalike) {
  InstallIdleTarget();
  ASSERT_NO_FATAL_FAILURE(StartWithPicture());
  const auto written = BandFor(GetParam().Written);
  EXPECT_EQ(BandFor(GetParam().Lookalike), written);
  EXPECT_TRUE(Running());
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, CaptionBytesTest,
    ::testing::Values(SameLookCase{"Windows1252IsDrawnAsItsCharacters", "caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},
                      SameLookCase{"AZeroByteEndsTheCaption", std::string("shown\0hidden\n", 13), "shown"},
                      SameLookCase{"ACutUtf8SequenceIsWindows1252", "ab\xE2\x82", "ab\xC3\xA2\xE2\x80\x9A"}),
    [](const ::testing::TestParamInfo<SameLookCase>& info) { return std::string(info.param.Name); });

TEST_F(ReliabilityTest, ControlBytesInTheCaptionDrawWithoutHarm) {
  InstallIdleTarget();
  ASSERT_NO_FATAL_FAILURE(StartWithPicture());
  BandFor(std::string("\x01\x02\x1B[31m\x7F\t\b end", 14));
  EXPECT_TRUE(Running());
  std::remove(WorkPath("waiting.tmp").c_str());
  EXPECT_EQ(WaitForExit(), 0);
}

TEST_F(ReliabilityTest, APictureNameThatIsNotUtf8IsShownAsWindows1252) {
  InstallIdleTarget();
  WriteWorkFile("LumivelConfiguration.cfg", "\xE9t\xE9\x01.bmp\nDemo.exe\nHello\n");
  Start();
  const Window box = WaitForWindow(WindowKind::Dialog);
  ASSERT_NE(box, None);
  EXPECT_EQ(MessageText(box),
            "Cannot open file \xC3\xA9t\xC3\xA9\x01.bmp.\n\nThe file path, its name, or its extension may be "
            "invalid or they don't exist.");
  PressKey(XK_Return);
  EXPECT_EQ(WaitForExit(), 1);
}

TEST_F(ReliabilityTest, LosingTheDisplayEndsTheSplashAtOnceWithOneLine) {
  if (UnderWine()) GTEST_SKIP() << "losing the X server is Wine's to handle, not the Windows program's";
  InstallIdleTarget();
  WritePicture("LumivelBackgroundPicture.bmp", 100, 80);
  // A display server of this test's own, so that it can be killed under the running splash.
  PrivateServer server;
  ASSERT_FALSE(server.Name().empty());
  const std::string ours = getenv("DISPLAY");
  setenv("DISPLAY", server.Name().c_str(), 1);
  Start();
  setenv("DISPLAY", ours.c_str(), 1);
  ASSERT_TRUE(WaitForWorkFile("waiting.tmp"));
  std::this_thread::sleep_for(300ms);  // the window is up and the timer ticking
  server.Kill();
  EXPECT_EQ(WaitForExit(), 1);
  EXPECT_EQ(ReadWorkFile("stderr.log"), "lumivel: the connection to the X server was lost\n");
}

}  // namespace
}  // namespace windowtest
