// Window tests: the splash under the limits a user can put on a process (its stack, its memory,
// the size a file may grow to, the number of processes) and with its window destroyed by another
// client. Whatever happens, it never ends by a signal or by Xlib's own report.
#include "tests/window/splash_harness.h"

#include <X11/keysym.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace windowtest {
namespace {

namespace fs = std::filesystem;

constexpr const char* Picture = "LumivelBackgroundPicture.bmp";

class NoDeathTest : public SplashTest {
 protected:
  void TearDown() override {
    for (const pid_t target : Targets()) kill(target, SIGKILL);
    SplashTest::TearDown();
  }

  // From here on the program starts with these limits: a shell that sets them takes its place
  // in app/, and the program itself waits beside it under another name, so that its folder, and
  // the target found there, stay the same.
  void LimitProgram(const std::string& ulimits) const {
    const std::string program = AppDir() + "/" + ProgramName();
    fs::rename(program, program + ".limited");
    std::ofstream script(program);
    script << "#!/bin/sh\n" << ulimits << " || exit 125\nexec \"$0.limited\"\n";
    script.close();
    chmod(program.c_str(), 0755);
  }

  // A target that writes nothing, since a file may be unable to grow: it makes the folder
  // "started-<its pid>-<the signals it ignores, in hexadecimal>" and idles.
  void InstallSilentTarget() const {
    const std::string path = AppDir() + "/Demo.exe";
    std::ofstream script(path);
    script << "#!/bin/sh\n"
              "mkdir \"started-$$-$(sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status)\"\n"
              "exec sleep 60\n";
    script.close();
    chmod(path.c_str(), 0755);
  }

  // The folders the silent target made.
  std::vector<std::string> Started() const {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(WorkDir(), ignored))
      if (entry.path().filename().string().rfind("started-", 0) == 0) names.push_back(entry.path().filename().string());
    return names;
  }

  std::vector<pid_t> Targets() const {
    std::vector<pid_t> pids;
    for (const std::string& name : Started()) pids.push_back(static_cast<pid_t>(std::atol(name.c_str() + 8)));
    return pids;
  }

  bool WaitForTarget() const {
    for (int i = 0; i < 3000 && Started().empty(); ++i) std::this_thread::sleep_for(10ms);
    return !Started().empty();
  }
};

// A stack limit far below what fontconfig and Xlib need: the threads the splash starts have a
// stack of their own size, and the splash runs as it always does.
class SmallStackTest : public NoDeathTest, public ::testing::WithParamInterface<int> {};

TEST_P(SmallStackTest, TheSplashRunsAsUsual) {
  if (UnderWine()) GTEST_SKIP() << "a limit of the Linux process";
  if (!MeasuresMemory)
    GTEST_SKIP() << "the sanitizer's runtime starts on the main thread's stack, before the program chooses one";
  WritePicture(Picture, 400, 300);
  InstallIdleTarget();
  LimitProgram("ulimit -s " + std::to_string(GetParam()));
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForWindow());
  EXPECT_TRUE(WaitForWorkFile("target.log", 30s));
  EXPECT_FALSE(BandFor("Step 2").empty());
  std::remove(WorkPath("waiting.tmp").c_str());
  EXPECT_EQ(WaitForExit(30s), 0) << ReadWorkFile("stderr.log");
}

INSTANTIATE_TEST_SUITE_P(KiB, SmallStackTest, ::testing::Values(16, 32, 64));

// No file may grow: writing the status text fails like any write to the file, unreported, and
// the sequence goes on with the empty file; the target starts with the signal's default back.
TEST_F(NoDeathTest, AFileSizeLimitOfZeroLeavesTheStatusFileEmptyAndTheSequenceGoesOn) {
  if (UnderWine()) GTEST_SKIP() << "a limit of the Linux process";
  WritePicture(Picture, 400, 300);
  InstallSilentTarget();
  LimitProgram("ulimit -f 0");
  Start();
  EXPECT_NE(WaitForWindow(WindowKind::Main, 30s), static_cast<Window>(None)) << ReadWorkFile("stderr.log");
  ASSERT_TRUE(WaitForTarget()) << "the target was not started";
  EXPECT_EQ(ReadWorkFile("waiting.tmp"), "");
  EXPECT_EQ(FindWindow(WindowKind::Dialog), static_cast<Window>(None));
  const std::string started = Started().front();
  const unsigned long ignored = std::stoul(started.substr(started.rfind('-') + 1), nullptr, 16);
  EXPECT_EQ(ignored & (1ul << (SIGXFSZ - 1)), 0u) << "the target ignores SIGXFSZ: " << started;
  std::remove(WorkPath("waiting.tmp").c_str());
  EXPECT_EQ(WaitForExit(30s), 0) << ReadWorkFile("stderr.log");
}

// Memory, or a process, that cannot be had. The splash either gets by, or says so and ends with
// 1: in the stop box, or, when not even the box's text can be drawn for want of memory, on
// standard error. Never a signal.
struct Shortage {
  const char* Name;
  const char* Limits;
  int PictureWidth, PictureHeight;
  const char* Said;  // what it says, in the box or on standard error; null: it may get by
};

void PrintTo(const Shortage& c, std::ostream* out) { *out << c.Name; }

class ShortageTest : public NoDeathTest, public ::testing::WithParamInterface<Shortage> {};

TEST_P(ShortageTest, EndsWithTheStopBoxOrRunsButNeverBySignal) {
  if (UnderWine()) GTEST_SKIP() << "a limit of the Linux process";
  if (!MeasuresMemory) GTEST_SKIP() << "the sanitizer's shadow alone is larger than these limits";
  const Shortage& c = GetParam();
  WritePicture(Picture, c.PictureWidth, c.PictureHeight);
  InstallIdleTarget();
  LimitProgram(c.Limits);
  Start();
  // Whichever comes first: the box, the end, or the window of a splash that got by (where the
  // shortage is to be reported, the window may show before it comes to light).
  std::optional<int> status;
  Window box = None, window = None;
  for (int i = 0; i < 3000 && !status && !box && !window; ++i) {
    box = FindWindow(WindowKind::Dialog);
    if (!box && !c.Said) window = FindWindow(WindowKind::Main);
    if (!box && !window) status = WaitForExit(10ms);
  }
  if (box) {
    const std::string text = MessageText(box);
    EXPECT_FALSE(text.empty());
    if (c.Said) {
      EXPECT_EQ(text, std::string(c.Said) + ".");
    }
    PressKey(XK_Return);
    status = WaitForExit(30s);
    ASSERT_TRUE(status.has_value()) << text;
    EXPECT_EQ(*status, 1) << text;
  } else if (window) {
    std::remove(WorkPath("waiting.tmp").c_str());
    status = WaitForExit(30s);
    ASSERT_TRUE(status.has_value());
    EXPECT_LT(*status, 128) << ReadWorkFile("stderr.log");
  } else {
    ASSERT_TRUE(status.has_value()) << "neither a window nor a box, nor an end";
    EXPECT_LT(*status, 128) << "ended by a signal: " << ReadWorkFile("stderr.log");
    if (c.Said) {
      EXPECT_EQ(*status, 1);
      EXPECT_NE(ReadWorkFile("stderr.log").find(std::string("lumivel: ") + c.Said + "\n"), std::string::npos)
          << ReadWorkFile("stderr.log");
    }
  }
  EXPECT_EQ(ReadWorkFile("stderr.log").find("terminate called"), std::string::npos) << ReadWorkFile("stderr.log");
}

INSTANTIATE_TEST_SUITE_P(
    Limits, ShortageTest,
    ::testing::Values(Shortage{"AddressSpaceOf16MiB", "ulimit -v 16384", 400, 300, "Out of memory"},
                      Shortage{"AddressSpaceOf24MiB", "ulimit -v 24576", 400, 300, "Out of memory"},
                      Shortage{"An8KPictureIn150MiB", "ulimit -v 153600", 7680, 4320, "Out of memory"},
                      Shortage{"DataOf16MiB", "ulimit -d 16384", 400, 300, nullptr},
                      Shortage{"NoMoreProcesses", "ulimit -u 1", 400, 300, nullptr}),
    [](const ::testing::TestParamInfo<Shortage>& info) { return std::string(info.param.Name); });

// Another client destroys the splash's window. The splash ends as closing its window ends it,
// with one line saying why: at once, and also when a status line, with nothing left to be drawn
// on, comes before it has heard.
TEST_F(NoDeathTest, AWindowDestroyedByAnotherClientEndsTheSplashAsClosingItDoes) {
  if (UnderWine()) GTEST_SKIP() << "Wine keeps its own windows";
  for (const bool statusLine : {false, true}) {
    SCOPED_TRACE(statusLine ? "then a status line" : "nothing else");
    WritePicture(Picture, 400, 300);
    InstallIdleTarget();
    Start();
    const Window window = WaitForWindow(WindowKind::Main, 30s);
    ASSERT_NE(window, static_cast<Window>(None));
    XDestroyWindow(display_, window);
    if (statusLine) ReportStatus("Step 2");
    XSync(display_, False);
    EXPECT_EQ(WaitForExit(30s), 0);
    pid_ = -1;
    EXPECT_EQ(ReadWorkFile("stderr.log"), "lumivel: the window was destroyed by another program\n");
  }
}

}  // namespace
}  // namespace windowtest
