// Window tests: the configuration file choosing the picture, the target and the first status text.
#include "tests/window/splash_harness.h"

#include <X11/keysym.h>

namespace windowtest {
namespace {

TEST_F(SplashTest, TheConfigurationChoosesPictureTargetAndStatusTextFromTheFirstFrame) {
  // The picture to be shown is written last: it is the one the harness waits for.
  WritePicture("LumivelBackgroundPicture.bmp", 400, 300);
  WritePicture("splash.bmp", 320, 200);
  InstallIdleTarget("App.exe");
  WriteWorkFile("LumivelConfiguration.cfg", "splash.bmp\r\nApp.exe\r\nStarting App...\r\n");
  Start();
  const Window window = WaitForWindow(WindowKind::Main);
  ASSERT_NE(window, None);
  const Geometry geometry = GeometryOf(window);
  EXPECT_EQ(geometry.Width, 320);
  EXPECT_EQ(geometry.Height, 200);
  EXPECT_EQ(ReadWorkFile("waiting.tmp"), "Starting App...");
  ASSERT_TRUE(WaitForWorkFile("target.log"));
  EXPECT_EQ(ReadWorkFile("target.log"), ProgramPath(WorkDir()) + "\narg:" + ProgramPath(AppDir() + "/App.exe") + "\n");

  // The label showed the status text from the start: the same pixels as when the status file
  // is later rewritten to that text (and not, say, the picture's name).
  const Geometry band{geometry.X, geometry.Y + 180, 320, 20};
  const auto first = Grab(band);
  ReportStatus("#### marker ####");
  const auto marked = WaitForChange(band, first);
  ASSERT_NE(marked, std::nullopt) << "the label never showed the marker";
  ReportStatus("Starting App...");
  EXPECT_EQ(WaitForChange(band, *marked), first);
}

TEST_F(SplashTest, AnEmptyFirstConfigurationLineNamesNoPicture) {
  WritePicture("LumivelBackgroundPicture.bmp", 400, 300);
  InstallIdleTarget();
  WriteWorkFile("LumivelConfiguration.cfg", "\nDemo.exe\nHello\n");
  Start();
  const Window box = WaitForWindow(WindowKind::Dialog);
  ASSERT_NE(box, None);
  EXPECT_EQ(MessageText(box),
            "Cannot open file .\n\nThe file path, its name, or its extension may be invalid or they don't exist.");
  PressKey(XK_Escape);
  EXPECT_EQ(WaitForExit(), 1);
}

}  // namespace
}  // namespace windowtest
