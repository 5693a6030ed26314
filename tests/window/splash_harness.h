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

// How long a wait for something the test expects to happen may last before the test gives up.
// Only a wait that would otherwise never end comes near it: a slow, loaded machine is slow, and
// nothing a test checks depends on how slow.
constexpr std::chrono::milliseconds Patience = 30s;

enum class WindowKind { Main, Dialog };

#if defined(__SANITIZE_ADDRESS__)
constexpr bool MeasuresMemory = false;  // the sanitizer's shadow and quarantine dwarf our own use
#else
constexpr bool MeasuresMemory = true;
#endif

// Resident memory of a process in KiB, from /proc: "VmRSS" now or "VmHWM" at its peak.
long MemoryKiB(pid_t pid, const std::string& field);

// The program the tests drive. LUMIVEL_WINDOWS_BUILD names a Windows build folder (lumivel.exe,
// Demo.exe and window_test_tool.exe in it) to drive under Wine; otherwise the native build.
struct ProgramUnderTest {
  bool Wine = false;
  std::string Program;  // copied into each test's app/ folder
  std::string Demo;     // the bundled demo target
  std::string Tool;     // Wine only: the target, file holder and box reader of the tests
  std::string Loader;   // Wine only: the 64-bit loader
};
const ProgramUnderTest& UnderTest();

struct Geometry {
  int X = 0, Y = 0, Width = 0, Height = 0;
  bool Empty() const { return Width <= 0 || Height <= 0; }
};

// An X server of the test's own, started by scripts/virtual-display: a screen of another depth or
// size, extra Xvfb arguments (such as "-extension" ones), or one that the test kills under the
// running splash. Name() is empty when it did not start.
class PrivateServer {
 public:
  explicit PrivateServer(const std::string& screen = "640x480x24", const std::vector<std::string>& extra = {});
  ~PrivateServer();
  PrivateServer(const PrivateServer&) = delete;
  PrivateServer& operator=(const PrivateServer&) = delete;
  const std::string& Name() const { return display_; }
  void Kill();

 private:
  pid_t pid_ = -1;
  std::string display_;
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
  bool WaitForWorkFile(const std::string& name, std::chrono::milliseconds timeout = Patience) const;
  // Replaces the status file the way a careful target does: a new file renamed over the old one,
  // so the splash never reads it half written.
  void ReportStatus(const std::string& content) const;
  // Writes the test pattern as a 24-bit bitmap.
  void WritePicture(const std::string& name, int width, int height);
  // A target that records its directory and arguments into work/target.log and then idles.
  void InstallIdleTarget(const std::string& name = "Demo.exe") const;
  // The bundled demo target, as Demo.exe beside the program.
  void InstallDemo() const;

  bool UnderWine() const { return UnderTest().Wine; }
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

  // From here on the program runs on, and the test looks at, this server instead of the one the
  // test command started. False, with the test failed, if it cannot be reached.
  [[nodiscard]] bool UseServer(const std::string& name);

  // Starts the program in work/, its standard error going to work/stderr.log.
  pid_t Start(bool withDisplay = true);
  // The splash's first viewable window of that kind, once what it shows is on screen (two grabs
  // 20 ms apart alike, and not all one colour); None after the timeout, or once the program has
  // ended without one.
  Window WaitForWindow(WindowKind kind, std::chrono::milliseconds timeout = Patience);
  // The splash's viewable window of that kind now, or None.
  Window FindWindow(WindowKind kind);
  // The exit status, or nothing if the process is still running after the timeout.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout = Patience);
  bool Running();

  Geometry GeometryOf(Window window);
  std::string TextProperty(Window window, const char* name);
  std::vector<long> CardinalProperty(Window window, const char* name, const char* type);
  std::vector<std::string> AtomListProperty(Window window, const char* name);
  // The text of a message box, as UTF-8; "" if there is none.
  std::string MessageText(Window box);
  // Screen pixels as 0xRRGGBB, row by row, whatever the screen's depth: channels of fewer bits
  // are widened (a 5-bit 31 is 255), colour-mapped pixels looked up in the default colour map.
  // Empty for an empty area.
  std::vector<std::uint32_t> Grab(const Geometry& area);
  void PressKey(unsigned long keysym);
  // The area's pixels once they differ from `before`; nothing if they never did before the timeout.
  std::optional<std::vector<std::uint32_t>> WaitForChange(const Geometry& area, const std::vector<std::uint32_t>& before,
                                                          std::chrono::milliseconds timeout = Patience);

  // Starts the program and waits for its main window, whose place then is in window_. Fails the
  // test fatally when none comes: call it under ASSERT_NO_FATAL_FAILURE.
  void StartAndWaitForWindow();
  // The label's band: the window's full width, from the label's top (20 pixels above the
  // bottom edge) to the bottom.
  Geometry LabelBand() const { return {window_.X, window_.Y + window_.Height - 20, window_.Width, 20}; }
  // What the band shows once the label follows `content`. A marker text first makes sure that
  // the label really changed to this content, even if it looks like the last one. If the marker
  // or the content never showed, the test fails and the result is empty.
  std::vector<std::uint32_t> BandFor(const std::string& content);

  Display* display_ = nullptr;
  pid_t pid_ = -1;
  Geometry window_;

 private:
  // Whether the window shows the test pattern that WritePicture last wrote, to within what a
  // screen of fewer colours makes of it, at a few points above the label's band.
  bool ShowsWrittenPicture(const Geometry& window);
  bool ShowsTextInLabelRows(const Geometry& window);

  std::string root_;
  int pictureWidth_ = 0, pictureHeight_ = 0;  // what WritePicture last wrote
  // Set by UseServer: the private server's name and the test's own connection to it.
  std::string serverName_;
  Display* privateDisplay_ = nullptr;
};

}  // namespace windowtest
