// Window tests: the status file handshake with a real target, as the user sees it on the label.
#include "tests/window/splash_harness.h"

#include <X11/keysym.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/bmp_writer.h"

namespace windowtest {
namespace {

constexpr int Width = 400, Height = 300;

class HandshakeTest : public SplashTest {
 protected:
  void SetUp() override {
    SplashTest::SetUp();
    WritePicture("LumivelBackgroundPicture.bmp", Width, Height);
  }

  std::vector<std::uint32_t> PictureBand() const {
    std::vector<std::uint32_t> pixels;
    for (int y = Height - 20; y < Height; ++y)
      for (int x = 0; x < Width; ++x) pixels.push_back(testsupport::TestPattern(x, y, Height));
    return pixels;
  }
};

TEST_F(HandshakeTest, DefaultStartWritesTheStatusTextAndLaunchesTheTargetBesideTheProgram) {
  InstallIdleTarget();
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForWindow());
  EXPECT_EQ(ReadWorkFile("waiting.tmp"), "Loading . . .") << "exactly 13 bytes, no line terminator";
  // The target ran from the program's own folder, in the program's current directory.
  ASSERT_TRUE(WaitForWorkFile("target.log"));
  EXPECT_EQ(ReadWorkFile("target.log"), ProgramPath(WorkDir()) + "\narg:" + ProgramPath(AppDir() + "/Demo.exe") + "\n");
}

TEST_F(HandshakeTest, TheLabelFollowsTheFirstLineOfTheStatusFile) {
  InstallIdleTarget();
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForWindow());
  const auto initial = Grab(LabelBand());
  const auto step = BandFor("Step 2 of 5");
  EXPECT_NE(step, initial);
  EXPECT_NE(step, PictureBand());

  EXPECT_EQ(BandFor("Step 2 of 5\nmore"), step) << "only the first line is shown";
  EXPECT_EQ(BandFor("Step 2 of 5\r\nmore\r\n"), step) << "the carriage return is not shown";
  EXPECT_EQ(BandFor(""), PictureBand()) << "an empty file gives an empty label";
  EXPECT_EQ(BandFor("\nsecond"), PictureBand()) << "an empty first line gives an empty label";
}

// How often the program polls its status file.
constexpr auto PollInterval = 100ms;

// Times the process has gone to sleep of its own accord (its main thread), from /proc: every
// wake-up of the message loop ends in one.
long WakeUps(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  return -1;
}

// Each poll opens the status file for update, and its close raises a notice like a writer's:
// were that taken for a change, the splash would poll itself a thousand times a second.
TEST_F(HandshakeTest, TheSplashsOwnPollsStartNoFurtherPolls) {
  if (UnderWine()) GTEST_SKIP() << "Wine's own threads and server round trips wake the process";
  InstallIdleTarget();
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForWindow());
  BandFor("Step 1 of 5");
  const long before = WakeUps(pid_);
  ASSERT_GE(before, 0);
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(1s);
  const long wakeUps = WakeUps(pid_) - before;
  // One tick a poll interval of the time that actually passed, however long the machine kept the
  // test asleep, and one wake-up each; three times as many allow for late ticks and the X server.
  const long intervals = static_cast<long>((std::chrono::steady_clock::now() - start) / PollInterval);
  EXPECT_LE(wakeUps, 3 * intervals) << "wake-ups in " << intervals << " poll intervals with nothing changing";
  EXPECT_TRUE(Running());
}

TEST_F(HandshakeTest, AnAmpersandUnderlinesTheNextLetterInsteadOfBeingDrawn) {
  InstallIdleTarget();
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForWindow());
  const auto plain = BandFor("File");
  const auto prefixed = BandFor("&File");
  ASSERT_NE(plain, prefixed);
  // Only an underline is added: every differing pixel lies on one or two rows, under the "F".
  int top = 20, bottom = -1, right = -1;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < Width; ++x)
      if (plain[y * Width + x] != prefixed[y * Width + x]) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        right = std::max(right, x);
      }
  EXPECT_LE(bottom - top, 1);
  EXPECT_LT(right, 8 + 9) << "no wider than the first letter";
}

TEST_F(HandshakeTest, TwoAmpersandsDrawOne) {
  InstallIdleTarget();
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForWindow());
  const auto picture = PictureBand();
  auto rightmostInk = [&](const std::vector<std::uint32_t>& band) {
    int right = -1;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < Width; ++x)
        if (band[y * Width + x] != picture[y * Width + x]) right = std::max(right, x);
    return right;
  };
  const int withoutAmpersand = rightmostInk(BandFor("AB"));
  const int withAmpersand = rightmostInk(BandFor("A&&B"));
  EXPECT_GT(withAmpersand, withoutAmpersand + 4) << "one ampersand's width more";
  EXPECT_LT(withAmpersand, withoutAmpersand + 14) << "but not two (about 9 pixels each)";
}

struct EndingCase {
  const char* Name;
  void (*end)(const std::string& statusFile);
};

void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.Name; }

class EndingTest : public HandshakeTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(EndingTest, EndsWithStatusZeroAtTheNextTick) {
  InstallIdleTarget();
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForWindow());
  GetParam().end(WorkPath("waiting.tmp"));
  // Two ticks are 200 ms; the bound here is loose on purpose, bench/ measures the reaction time.
  EXPECT_EQ(WaitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    StatusFile, EndingTest,
    ::testing::Values(EndingCase{"Deleted", [](const std::string& file) { std::remove(file.c_str()); }},
                      EndingCase{"MadeReadOnly", [](const std::string& file) { chmod(file.c_str(), 0444); }},
                      EndingCase{"ReplacedByADirectory",
                                 [](const std::string& file) {
                                   std::remove(file.c_str());
                                   std::filesystem::create_directory(file);
                                 }}),
    [](const ::testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.Name); });

TEST_F(HandshakeTest, AStatusFileThatCannotBeWrittenIsReportedAndTheSplashEndsAtTheFirstTick) {
  InstallIdleTarget();
  std::filesystem::create_directory(WorkPath("waiting.tmp"));
  Start();
  const Window box = WaitForWindow(WindowKind::Dialog);
  ASSERT_NE(box, None);
  EXPECT_EQ(MessageText(box), "The file could not be saved");
  PressKey(XK_Return);
  EXPECT_EQ(WaitForExit(), 0);
  EXPECT_TRUE(WaitForWorkFile("target.log")) << "the target is launched all the same";
}

TEST_F(HandshakeTest, ATargetThatCannotBeStartedIsReportedAndEndsWithStatusOne) {
  Start();  // no Demo.exe beside the program
  const Window box = WaitForWindow(WindowKind::Dialog);
  ASSERT_NE(box, None);
  EXPECT_EQ(MessageText(box),
            "The program could not be started: " + ProgramPath(AppDir() + "/Demo.exe"));
  EXPECT_EQ(FindWindow(WindowKind::Main), static_cast<Window>(None));
  PressKey(XK_Escape);
  EXPECT_EQ(WaitForExit(), 1);
  EXPECT_EQ(ReadWorkFile("waiting.tmp"), "Loading . . .") << "the status file stays as it is";
}

TEST_F(HandshakeTest, TheBundledDemoReportsItsStepsAndEndsTheSplash) {
  InstallDemo();
  setenv("LUMIVEL_DEMO_STEP_MS", "150", 1);
  setenv("LUMIVEL_DEMO_SHOW_MS", "0", 1);
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForWindow());
  const auto initial = Grab(LabelBand());
  EXPECT_NE(WaitForChange(LabelBand(), initial), std::nullopt) << "the label follows the demo's steps";
  EXPECT_EQ(WaitForExit(), 0);
  EXPECT_FALSE(WorkFileExists("waiting.tmp"));
  unsetenv("LUMIVEL_DEMO_STEP_MS");
  unsetenv("LUMIVEL_DEMO_SHOW_MS");
}

}  // namespace
}  // namespace windowtest
