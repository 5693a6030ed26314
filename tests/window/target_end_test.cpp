// Window tests: a target that ends before it deletes the status file is reported; one that ends
// after deleting it, or with status 0 and a hand-over, is not.
#include <X11/keysym.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/window/splash_harness.h"

namespace windowtest {
namespace {

// How the target ends: natively a shell script's body, under Wine the test tool's plan.
struct TargetEnd {
  const char* Name;
  const char* Script;
  const char* Plan;  // null: Windows has no way to end like this
  const char* NativeReport;
  const char* WindowsReport;
};

void PrintTo(const TargetEnd& c, std::ostream* out) { *out << c.Name; }

class TargetEndTest : public SplashTest, public ::testing::WithParamInterface<TargetEnd> {
 protected:
  void SetUp() override {
    SplashTest::SetUp();
    WritePicture("LumivelBackgroundPicture.bmp", 400, 300);
  }

  // Installs Demo.exe that ends as `end` says; false when it cannot end so on this system.
  bool InstallEndingTarget(const TargetEnd& end) {
    if (UnderWine()) {
      if (!end.Plan) return false;
      InstallIdleTarget();
      WriteWorkFile("target.plan", std::string(end.Plan));
      return true;
    }
    const std::string path = AppDir() + "/Demo.exe";
    std::ofstream(path) << "#!/bin/sh\n" << end.Script << "\n";
    chmod(path.c_str(), 0755);
    return true;
  }
};

class ReportedEndTest : public TargetEndTest {};

TEST_P(ReportedEndTest, IsReportedWithTheLaunchPathAndEndsWithStatusOne) {
  if (!InstallEndingTarget(GetParam())) GTEST_SKIP() << "Windows has no signals";
  Start();
  const Window box = WaitForWindow(WindowKind::Dialog);
  ASSERT_NE(box, None);
  EXPECT_EQ(MessageText(box), "The program ended before it was ready: " + ProgramPath(AppDir() + "/Demo.exe") + " (" +
                                  (UnderWine() ? GetParam().WindowsReport : GetParam().NativeReport) + ")");
  PressKey(XK_Return);
  EXPECT_EQ(WaitForExit(), 1);
  EXPECT_TRUE(WorkFileExists("waiting.tmp")) << "the status file stays as it is";
}

INSTANTIATE_TEST_SUITE_P(
    Target, ReportedEndTest,
    ::testing::Values(TargetEnd{"ExitsWithStatusThree", "exit 3", "exit 3", "exit status 3", "exit status 3"},
                      TargetEnd{"Crashes", "kill -SEGV $$", "crash", "SIGSEGV", "exit status 0xC0000005"},
                      TargetEnd{"IsKilled", "kill -KILL $$", nullptr, "SIGKILL", nullptr}),
    [](const ::testing::TestParamInfo<TargetEnd>& info) { return std::string(info.param.Name); });

class UnreportedEndTest : public TargetEndTest {};

// The splash ends with 0 when the status file goes, whoever deletes it, and never shows a box.
TEST_P(UnreportedEndTest, LeavesTheSplashToTheStatusFile) {
  ASSERT_TRUE(InstallEndingTarget(GetParam()));
  Start();
  EXPECT_EQ(WaitForExit(), 0);
  EXPECT_FALSE(WorkFileExists("waiting.tmp"));
}

INSTANTIATE_TEST_SUITE_P(
    Target, UnreportedEndTest,
    ::testing::Values(
        // A launcher: it starts the real program, which deletes the file a second later, and exits 0.
        TargetEnd{"HandsOverAndExitsZero", "(sleep 1; rm -f waiting.tmp) >/dev/null 2>&1 </dev/null &\nexit 0",
                  "hand-over", nullptr, nullptr},
        TargetEnd{"DeletesTheFileThenCrashes", "rm -f waiting.tmp\nkill -SEGV $$", "ready-then-crash", nullptr,
                  nullptr}),
    [](const ::testing::TestParamInfo<TargetEnd>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace windowtest
