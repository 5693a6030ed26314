// Window tests of what only a system with share modes can do to the splash, and of target names
// that a shell would have split or opened.
#include "tests/window/splash_harness.h"

#include <X11/keysym.h>
#include <sys/wait.h>

#include <fstream>

namespace windowtest {
namespace {

const char* const Picture = "LumivelBackgroundPicture.bmp";

// Hold and Release talk to the helper through marker files beside the work file: name.held tells
// the test the file is open, name.release tells the helper to let it go, and Release then waits
// for the helper to end.
class SharingTest : public SplashTest {
 protected:
  // Another process holds the work file open with that access until the test lets it go.
  pid_t Hold(const std::string& name, const std::string& access) {
    const pid_t holder = StartTool({"hold", name, access});
    // EXPECT, not ASSERT: if the marker never appears, the test goes on and still returns the
    // helper's pid for Release.
    EXPECT_TRUE(WaitForWorkFile(name + ".held")) << "the holder never got " << name;
    return holder;
  }
  void Release(const std::string& name, pid_t holder) {
    WriteWorkFile(name + ".release", std::string());
    waitpid(holder, nullptr, 0);
  }
};

TEST_F(SharingTest, APictureAnotherProcessHoldsOpenForWritingCannotBeOpened) {
  if (!UnderWine()) GTEST_SKIP() << "POSIX has no share modes: nothing refuses the open";
  WritePicture(Picture, 120, 90);
  InstallIdleTarget();
  // Held before Start, so the program's very first open of the picture already meets the write
  // access.
  const pid_t holder = Hold(Picture, "write");
  Start();
  const Window box = WaitForWindow(WindowKind::Dialog);
  ASSERT_NE(box, None);
  EXPECT_EQ(MessageText(box),
            "Cannot open file LumivelBackgroundPicture.bmp.\n\nThe file path, its name, or its extension may be "
            "invalid or they don't exist.");
  PressKey(XK_Escape);
  EXPECT_EQ(WaitForExit(), 1);
  EXPECT_FALSE(WorkFileExists("waiting.tmp")) << "nothing is written after a failed start";
  // Released only after the program has exited, so the picture stays held for the whole run.
  Release(Picture, holder);
}

TEST_F(SharingTest, AStatusFileTheTargetHoldsWithoutSharingEndsTheSplashAtTheNextTick) {
  if (!UnderWine()) GTEST_SKIP() << "POSIX has no share modes: nothing refuses the probe";
  WritePicture(Picture, 120, 90);
  InstallIdleTarget();
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForWindow());
  // Taken only once the window is up, so the start has already read the status file and only the
  // later probes are refused.
  const pid_t holder = Hold("waiting.tmp", "exclusive");
  EXPECT_EQ(WaitForExit(), 0);
  Release("waiting.tmp", holder);
  // The file survives the run, so the exit came from the refused probe and not from a deletion.
  EXPECT_TRUE(WorkFileExists("waiting.tmp")) << "the splash never deletes the status file";
}

TEST_F(SharingTest, ATargetNameWithSpacesIsOneNameAndIsStarted) {
  WritePicture(Picture, 120, 90);
  InstallIdleTarget("My App.exe");
  // Picture, target and caption lines, with the target's name holding a space.
  WriteWorkFile("LumivelConfiguration.cfg", std::string(Picture) + "\nMy App.exe\nStarting...\n");
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForWindow());
  ASSERT_TRUE(WaitForWorkFile("target.log"));
  // The working directory, then a single arg: line with the whole path, space included, so the
  // name reached the target unsplit.
  EXPECT_EQ(ReadWorkFile("target.log"), ProgramPath(WorkDir()) + "\narg:" + ProgramPath(AppDir() + "/My App.exe") + "\n");
}

TEST_F(SharingTest, ADocumentWithNoProgramToOpenItIsReportedAndEndsWithStatusOne) {
  if (!UnderWine()) GTEST_SKIP() << "on Linux the desktop's opener decides, where there is one";
  WritePicture(Picture, 120, 90);
  WriteWorkFile("LumivelConfiguration.cfg", std::string(Picture) + "\nnotes.lumivel-test\nHello\n");
  // Written beside the program under an extension made up for the test.
  std::ofstream(AppDir() + "/notes.lumivel-test") << "a document of a type nothing opens\n";
  Start();
  const Window box = WaitForWindow(WindowKind::Dialog);
  ASSERT_NE(box, None);
  EXPECT_EQ(MessageText(box), "The program could not be started: " + ProgramPath(AppDir() + "/notes.lumivel-test"));
  PressKey(XK_Return);
  EXPECT_EQ(WaitForExit(), 1);
}

}  // namespace
}  // namespace windowtest
