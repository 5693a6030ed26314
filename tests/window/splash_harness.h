// Window tests: runs the real program against the X server the test command started, and reads
// what a user would see: windows, their properties and their pixels. Answers boxes by key press.
// The same tests drive the native build and, when the environment names one, the Windows build
// under Wine; only this harness knows the difference.
#pragma once

// gtest first: Xlib's None macro would otherwise rename one of gtest's own types.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace windowtest {

using namespace std::chrono_literals;

enum class WindowKind { Main, Dialog };

// The program the tests drive. LUMIVEL_WINDOWS_BUILD names a Windows build folder (lumivel.exe,
// Demo.exe and window_test_tool.exe in it) to drive under Wine; otherwise the native build.
struct ProgramUnderTest {
  bool wine = false;
  std::string program;  // copied into each test's app/ folder
  std::string demo;     // the bundled demo target
  std::string tool;     // Wine only: the target, file holder and box reader of the tests
  std::string loader;   // Wine only: the 64-bit loader
};
const ProgramUnderTest& UnderTest();

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

// Each test gets a folder holding app/ (a copy of lumivel, and the target "Demo.exe" beside it)
// and work/ (the current directory: picture, configuration and status file).
class SplashTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string AppDir() const { return root_ + "/app"; }
  std::string WorkDir() const { return root_ + "/work"; }
  std::string WorkPath(const std::string& name) const { return WorkDir() + "/" + name; }

  void WriteWorkFile(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
  void WriteWorkFile(const std::string& name, const std::string& text) const;
  std::string ReadWorkFile(const std::string& name) const;
  bool WorkFileExists(const std::string& name) const;
  // Whether the file appears before the timeout.
  bool WaitForWorkFile(const std::string& name, std::chrono::milliseconds timeout = 2s) const;
  // Replaces the status file the way a careful target does: a new file renamed over the old one,
  // so the splash never reads it half written.
  void ReportStatus(const std::string& content) const;
  // Writes the test pattern as a 24-bit bitmap.
  void WritePicture(const std::string& name, int width, int height) const;
  // A target that records its directory and arguments into work/target.log and then idles.
  void InstallIdleTarget(const std::string& name = "Demo.exe") const;
  // The bundled demo target, as Demo.exe beside the program.
  void InstallDemo() const;

  bool UnderWine() const { return UnderTest().wine; }
  // How the program names a path of ours: as it is natively, on drive Z: under Wine.
  std::string ProgramPath(const std::string& path) const;
  // The program file's name in app/.
  std::string ProgramName() const { return UnderWine() ? "lumivel.exe" : "lumivel"; }
  // What WM_CLASS says the program is.
  std::string ProgramClass() const;
  // Under Wine only: runs the test tool in work/ with these arguments and returns its standard
  // output, or starts it and returns at once with its process id.
  std::string RunTool(const std::vector<std::string>& arguments);
  pid_t StartTool(const std::vector<std::string>& arguments);

  // Starts the program in work/, its standard error going to work/stderr.log.
  pid_t Start(bool withDisplay = true);
  // The splash's first viewable window of that kind, or None after the timeout.
  Window WaitForWindow(WindowKind kind, std::chrono::milliseconds timeout = 5s);
  // The splash's viewable window of that kind now, or None.
  Window FindWindow(WindowKind kind);
  // The exit status, or nothing if the process is still running after the timeout.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout = 5s);
  bool Running();

  Geometry GeometryOf(Window window);
  std::string TextProperty(Window window, const char* name);
  std::vector<long> CardinalProperty(Window window, const char* name, const char* type);
  std::vector<std::string> AtomListProperty(Window window, const char* name);
  // The text of a message box, as UTF-8; "" if there is none.
  std::string MessageText(Window box);
  // Screen pixels as 0xRRGGBB, row by row.
  std::vector<std::uint32_t> Grab(const Geometry& area);
  void PressKey(unsigned long keysym);
  // Waits until the area's pixels differ from `before`, or the timeout passes.
  std::vector<std::uint32_t> WaitForChange(const Geometry& area, const std::vector<std::uint32_t>& before,
                                           std::chrono::milliseconds timeout);

  // Starts the program and waits for its main window, whose place then is in window_.
  void StartAndWaitForWindow();
  // The label's band: the window's full width, from the label's top (20 pixels above the
  // bottom edge) to the bottom.
  Geometry LabelBand() const { return {window_.x, window_.y + window_.height - 20, window_.width, 20}; }
  // What the band shows once the label follows `content`. A marker text first makes sure that
  // the label really changed to this content, even if it looks like the last one.
  std::vector<std::uint32_t> BandFor(const std::string& content);

  Display* display_ = nullptr;
  pid_t pid_ = -1;
  Geometry window_;

 private:
  std::string root_;
};

}  // namespace windowtest
