// Window tests: the splash leaves the keyboard where it was, steps aside for the windows that its
// program shows over it, and stays above every other program's windows. Without a window manager
// and under openbox, natively on a server of the test's own with openbox on it; under Wine on the
// test command's display, which has openbox already (Wine needs one).
// The harness first: it includes gtest before Xlib, whose None macro renames one of gtest's types.
#include "tests/window/splash_harness.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

extern char** environ;

namespace windowtest {
namespace {

namespace fs = std::filesystem;

// Openbox with its built-in defaults, on a server of the test's own.
class WindowManager {
 public:
  ~WindowManager() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (!config_.empty()) unlink(config_.c_str());
  }

  // Returns once openbox manages the screen, or false when it never does.
  bool Start(const std::string& server, Display* display) {
    char config[] = "/tmp/lumivel-openbox-XXXXXX";
    const int fd = mkstemp(config);
    if (fd < 0) return false;
    close(fd);
    config_ = config;
    std::ofstream(config_) << "<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\"/>\n";
    const std::string displayVariable = "DISPLAY=" + server;
    std::vector<char*> environment{const_cast<char*>(displayVariable.c_str())};
    for (char** variable = environ; *variable; ++variable)
      if (std::string(*variable).rfind("DISPLAY=", 0) != 0) environment.push_back(*variable);
    environment.push_back(nullptr);
    char* argv[] = {const_cast<char*>("openbox"), const_cast<char*>("--sm-disable"),
                    const_cast<char*>("--config-file"), config_.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&pid_, "openbox", &actions, nullptr, argv, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    // A window manager that follows EWMH names its check window on the root once it has the screen.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    while (std::chrono::steady_clock::now() < deadline) {
      Atom type;
      int format;
      unsigned long items, after;
      unsigned char* data = nullptr;
      const bool named = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                            &format, &items, &after, &data) == Success &&
                         items == 1;
      if (data) XFree(data);
      if (named) return Manages(display, deadline);
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

 private:
  // Openbox names its check window before its event loop runs, and drops the requests to map a
  // window that come before that: only a window it has put in a frame shows that it handles what
  // programs ask of it. The probe asks again until then.
  bool Manages(Display* display, std::chrono::steady_clock::time_point deadline) {
    const Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    bool framed = false;
    while (!framed && std::chrono::steady_clock::now() < deadline) {
      XMapWindow(display, probe);
      for (int look = 0; look < 10 && !framed; ++look) {
        XSync(display, False);
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        framed = XQueryTree(display, probe, &root, &parent, &children, &count) && parent != root;
        if (children) XFree(children);
        if (!framed) std::this_thread::sleep_for(20ms);
      }
    }
    XDestroyWindow(display, probe);
    XSync(display, False);
    return framed;
  }

  pid_t pid_ = -1;
  std::string config_;
};

struct Desktop {
  const char* Name;
  bool HasWindowManager;
};

void PrintTo(const Desktop& desktop, std::ostream* out) { *out << desktop.Name; }

const Desktop Desktops[] = {{"NoWindowManager", false}, {"Openbox", true}};

std::string DesktopName(const ::testing::TestParamInfo<Desktop>& info) { return info.param.Name; }

// Both screens are 1280 x 1024: the splash's 400 x 300 is centred at (440, 362).
constexpr Geometry OverTheSplash{340, 312, 600, 400};
constexpr Geometry InTheCorner{0, 0, 200, 150};
constexpr std::uint32_t Green = 0x00ff00;

class StepAsideTest : public SplashTest, public ::testing::WithParamInterface<Desktop> {
 protected:
  void SetUp() override {
    SplashTest::SetUp();
    if (UnderWine() && !GetParam().HasWindowManager) GTEST_SKIP() << "Wine needs a window manager";
    if (GetParam().HasWindowManager && !UnderWine()) {
      server_ = std::make_unique<PrivateServer>("1280x1024x24");
      ASSERT_TRUE(UseServer(server_->Name()));
      ASSERT_TRUE(windowManager_.Start(server_->Name(), display_)) << "openbox did not start";
    }
    WritePicture("LumivelBackgroundPicture.bmp", 400, 300);
  }

  void TearDown() override {
    for (const Window window : ownWindows_) XDestroyWindow(display_, window);
    if (display_) XSync(display_, False);
    SplashTest::TearDown();
  }

  // Demo.exe opens a green window named `name` where `where` says once name.open appears, and
  // keeps it open until name.close appears. `detached`: from a child, the target itself ending with 0 at once.
  void InstallWindowTarget(const std::string& name, const Geometry& where, bool withPid, bool detached) {
    const std::string arguments = name + " " + std::to_string(where.X) + " " + std::to_string(where.Y) + " " +
                                  std::to_string(where.Width) + " " + std::to_string(where.Height);
    if (UnderWine()) {
      fs::remove(AppDir() + "/Demo.exe");
      InstallIdleTarget();
      // Windows programs always say whose their windows are: Wine sets _NET_WM_PID.
      WriteWorkFile("target.plan", std::string(detached ? "window-detached " : "window ") + arguments);
      return;
    }
    const std::string path = AppDir() + "/Demo.exe";
    std::ofstream(path) << "#!/bin/sh\necho $$ >> target.pid\nexec " << WINDOW_OPENER << " " << arguments
                        << (withPid ? " --pid" : "") << (detached ? " --detach" : "") << "\n";
    chmod(path.c_str(), 0755);
  }

  // Tells the target to open its window, over the splash that shows by now, and waits until it is
  // mapped.
  Window WaitForTargetWindow(const std::string& name) {
    WriteWorkFile(name + ".open", "");
    if (!WaitForWorkFile(name + ".shown")) return None;
    std::istringstream shown(ReadWorkFile(name + ".shown"));
    unsigned long id = 0;
    shown >> id;
    return static_cast<Window>(id);
  }

  // A window of this test's own process: another program's, as far as the splash knows.
  Window OpenOwnWindow(const Geometry& where) {
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0x0000ff;
    attributes.event_mask = KeyPressMask | StructureNotifyMask;
    const Window window =
        XCreateWindow(display_, DefaultRootWindow(display_), where.X, where.Y, where.Width, where.Height, 0,
                      CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = where.X;
    hints.y = where.Y;
    hints.width = where.Width;
    hints.height = where.Height;
    XSetWMNormalHints(display_, window, &hints);
    XMapWindow(display_, window);
    ownWindows_.push_back(window);
    EXPECT_TRUE(WaitUntil([&] {
      XWindowAttributes state;
      return XGetWindowAttributes(display_, window, &state) && state.map_state == IsViewable;
    })) << "the test's own window never showed";
    return window;
  }

  template <typename Condition>
  bool WaitUntil(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    while (std::chrono::steady_clock::now() < deadline) {
      XSync(display_, False);
      if (condition()) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  // The root's child that holds `window`: the window itself, or a window manager's frame.
  Window TopLevelOf(Window window) {
    for (;;) {
      Window root, parent, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(display_, window, &root, &parent, &children, &count)) return None;
      if (children) XFree(children);
      if (parent == root) return window;
      window = parent;
    }
  }

  // Whether `upper` is stacked above `lower` among the root's children.
  bool StackedAbove(Window upper, Window lower) {
    const Window a = TopLevelOf(upper), b = TopLevelOf(lower);
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (a == None || b == None || !XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count))
      return false;
    int indexA = -1, indexB = -1;
    for (unsigned i = 0; i < count; ++i) {
      if (children[i] == a) indexA = static_cast<int>(i);
      if (children[i] == b) indexB = static_cast<int>(i);
    }
    if (children) XFree(children);
    return indexA >= 0 && indexB >= 0 && indexA > indexB;
  }

  bool AllOf(const std::vector<std::uint32_t>& pixels, std::uint32_t colour) {
    return !pixels.empty() && std::all_of(pixels.begin(), pixels.end(), [&](std::uint32_t p) { return p == colour; });
  }

  Geometry Overlap(const Geometry& a, const Geometry& b) {
    const int left = std::max(a.X, b.X), top = std::max(a.Y, b.Y);
    const int right = std::min(a.X + a.Width, b.X + b.Width), bottom = std::min(a.Y + a.Height, b.Y + b.Height);
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
  }

  std::unique_ptr<PrivateServer> server_;
  WindowManager windowManager_;
  std::vector<Window> ownWindows_;
};

TEST_P(StepAsideTest, TheKeyboardStaysWithTheWindowThatHadIt) {
  const Window typing = OpenOwnWindow({20, 20, 200, 100});
  XSetInputFocus(display_, typing, RevertToPointerRoot, CurrentTime);
  ASSERT_TRUE(WaitUntil([&] {
    Window focus;
    int revert;
    XGetInputFocus(display_, &focus, &revert);
    return focus == typing;
  }));
  InstallIdleTarget();
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForWindow());
  // Once the label follows a new line, the splash has handled every event of its mapping.
  ASSERT_FALSE(BandFor("Loading step 2").empty());
  Window focus;
  int revert;
  XGetInputFocus(display_, &focus, &revert);
  EXPECT_EQ(focus, typing) << "the splash took the keyboard";
  PressKey(XK_a);
  EXPECT_TRUE(WaitUntil([&] {
    XEvent event;
    return XCheckTypedWindowEvent(display_, typing, KeyPress, &event) != False;
  })) << "a key typed while the splash is up went elsewhere";
}

struct TargetWindow {
  const char* Name;
  bool WithPid;
  bool Detached;
};

class ProgramWindowTest : public StepAsideTest {};

TEST_P(ProgramWindowTest, AWindowOfTheTargetOverTheSplashIsShownWholeAboveIt) {
  for (const TargetWindow target : {TargetWindow{"WithItsPid", true, false}, TargetWindow{"WithoutItsPid", false, false},
                                    TargetWindow{"FromAChildOfAnEndedTarget", true, true}}) {
    SCOPED_TRACE(target.Name);
    if (UnderWine() && !target.WithPid) continue;  // Wine always sets it
    InstallWindowTarget("dialog", OverTheSplash, target.WithPid, target.Detached);
    ASSERT_NO_FATAL_FAILURE(StartAndWaitForWindow());
    const Window splash = FindWindow(WindowKind::Main);
    const Window dialog = WaitForTargetWindow("dialog");
    ASSERT_NE(dialog, None) << "the target's window never showed";
    const Geometry overlap = Overlap(window_, OverTheSplash);
    EXPECT_TRUE(WaitUntil([&] { return StackedAbove(dialog, splash) && AllOf(Grab(overlap), Green); }))
        << "the target's window stayed beneath the splash";
    // Closed again, it uncovers the splash, which goes on following the status file to the end.
    WriteWorkFile("dialog.close", "");
    ASSERT_FALSE(BandFor("Loading step 2").empty());
    fs::remove(WorkPath("waiting.tmp"));
    EXPECT_EQ(WaitForExit(), 0);
    pid_ = -1;
    fs::remove(WorkPath("dialog.open"));
    fs::remove(WorkPath("dialog.shown"));
    fs::remove(WorkPath("dialog.close"));
    WriteWorkFile("target.pid", "");
  }
}

// A program quick enough to show its window before the splash has its own: the splash, mapped
// later, still ends beneath it.
TEST_P(ProgramWindowTest, AWindowOfTheTargetShownBeforeTheSplashStaysAboveIt) {
  InstallWindowTarget("dialog", OverTheSplash, true, false);
  WriteWorkFile("dialog.open", "");
  Start();
  const Window dialog = WaitForTargetWindow("dialog");
  ASSERT_NE(dialog, None) << "the target's window never showed";
  Window splash = None;
  ASSERT_TRUE(WaitUntil([&] { return (splash = FindWindow(WindowKind::Main)) != None; }));
  window_ = GeometryOf(splash);
  const Geometry overlap = Overlap(window_, OverTheSplash);
  EXPECT_TRUE(WaitUntil([&] { return StackedAbove(dialog, splash) && AllOf(Grab(overlap), Green); }))
      << "the splash covered the window the target showed before it";
  WriteWorkFile("dialog.close", "");
  ASSERT_FALSE(BandFor("Loading step 2").empty());
  fs::remove(WorkPath("waiting.tmp"));
  EXPECT_EQ(WaitForExit(), 0);
}

TEST_P(StepAsideTest, AnotherProgramsWindowOverTheSplashStaysBeneathIt) {
  InstallIdleTarget();
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForWindow());
  const Window splash = FindWindow(WindowKind::Main);
  const Window other = OpenOwnWindow(OverTheSplash);
  EXPECT_TRUE(WaitUntil([&] { return StackedAbove(splash, other); })) << "another program's window covers the splash";
  // The label is drawn where the other window would be: it is seen only with the splash on top.
  EXPECT_FALSE(BandFor("Loading step 2").empty());
  EXPECT_TRUE(StackedAbove(splash, other));
}

TEST_P(StepAsideTest, AWindowOfTheTargetAwayFromTheSplashChangesNothing) {
  InstallWindowTarget("corner", InTheCorner, true, false);
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForWindow());
  const Window splash = FindWindow(WindowKind::Main);
  ASSERT_NE(WaitForTargetWindow("corner"), None);
  ASSERT_FALSE(BandFor("Loading step 2").empty());
  if (GetParam().HasWindowManager) {
    const std::vector<std::string> state = AtomListProperty(splash, "_NET_WM_STATE");
    EXPECT_NE(std::find(state.begin(), state.end(), "_NET_WM_STATE_ABOVE"), state.end())
        << "the splash no longer stays on top";
  }
  // It still stays above the windows of other programs.
  const Window other = OpenOwnWindow(OverTheSplash);
  EXPECT_TRUE(WaitUntil([&] { return StackedAbove(splash, other); }));
  EXPECT_FALSE(BandFor("Loading step 3").empty());
}

INSTANTIATE_TEST_SUITE_P(Desktops, StepAsideTest, ::testing::ValuesIn(Desktops), DesktopName);
INSTANTIATE_TEST_SUITE_P(Desktops, ProgramWindowTest, ::testing::ValuesIn(Desktops), DesktopName);

}  // namespace
}  // namespace windowtest
