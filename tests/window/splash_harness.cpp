// Window tests: process control and X server queries for the splash tests.
#include "tests/window/splash_harness.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/bmp_writer.h"

namespace windowtest {
namespace fs = std::filesystem;

namespace {

Atom AtomOf(Display* display, const char* name) { return XInternAtom(display, name, False); }

// One connection for the whole test program: an X server with no client left resets itself and
// drops connections that arrive meanwhile, so the tests never let the count fall to zero.
Display* SharedDisplay() {
  static Display* const display = XOpenDisplay(nullptr);
  return display;
}

}  // namespace

void SplashTest::SetUp() {
  display_ = SharedDisplay();
  ASSERT_NE(display_, nullptr) << "window tests need the X server that scripts/test starts (DISPLAY)";
  char pattern[] = "/tmp/lumivel-window-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  root_ = pattern;
  fs::create_directories(AppDir());
  fs::create_directories(WorkDir());
  // A copy, not a link: the program finds its target beside the file it was started from.
  fs::copy_file(LUMIVEL_EXE, AppDir() + "/lumivel");
}

void SplashTest::TearDown() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // Targets started by the splash outlive it by design; stop the ones this test left.
  if (!root_.empty()) {
    std::ifstream pids(WorkPath("target.pid"));
    for (pid_t target; pids >> target;) kill(target, SIGKILL);
    fs::remove_all(root_);
  }
}

void SplashTest::WriteWorkFile(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
  std::ofstream out(WorkPath(name), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void SplashTest::WriteWorkFile(const std::string& name, const std::string& text) const {
  WriteWorkFile(name, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::string SplashTest::ReadWorkFile(const std::string& name) const {
  std::ifstream in(WorkPath(name), std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool SplashTest::WorkFileExists(const std::string& name) const { return fs::exists(WorkPath(name)); }

bool SplashTest::WaitForWorkFile(const std::string& name, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!WorkFileExists(name)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

void SplashTest::ReportStatus(const std::string& content) const {
  WriteWorkFile("waiting.tmp.new", content);
  fs::rename(WorkPath("waiting.tmp.new"), WorkPath("waiting.tmp"));
}

void SplashTest::WritePicture(const std::string& name, int width, int height) const {
  WriteWorkFile(name, testsupport::Bitmap24(width, height, [height](int x, int y) {
                  return testsupport::TestPattern(x, y, height);
                }));
}

void SplashTest::InstallIdleTarget(const std::string& name) const {
  const std::string path = AppDir() + "/" + name;
  std::ofstream script(path);
  script << "#!/bin/sh\n"
            "echo $$ >> target.pid\n"
            "{ pwd; for a in \"$0\" \"$@\"; do echo \"arg:$a\"; done; } > target.log.new\n"
            "mv target.log.new target.log\n"
            "exec sleep 60\n";
  script.close();
  chmod(path.c_str(), 0755);
}

pid_t SplashTest::Start(bool withDisplay) {
  const std::string exe = AppDir() + "/lumivel";
  const std::string work = WorkDir();
  const std::string log = WorkPath("stderr.log");
  pid_ = fork();
  if (pid_ == 0) {
    if (chdir(work.c_str()) != 0) _exit(127);
    const int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) dup2(err, 2);
    if (!withDisplay) unsetenv("DISPLAY");
    execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid_;
}

bool SplashTest::Running() { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

std::optional<int> SplashTest::WaitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      return 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(2ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

Window SplashTest::FindWindow(WindowKind kind) {
  const std::string wanted =
      kind == WindowKind::Dialog ? "_NET_WM_WINDOW_TYPE_DIALOG" : "_NET_WM_WINDOW_TYPE_NORMAL";
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  XSync(display_, False);
  if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return None;
  Window found = None;
  for (unsigned i = 0; i < count && found == None; ++i) {
    const auto pid = CardinalProperty(children[i], "_NET_WM_PID", "CARDINAL");
    if (pid.empty() || pid[0] != pid_) continue;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable)
      continue;
    const auto types = AtomListProperty(children[i], "_NET_WM_WINDOW_TYPE");
    if (!types.empty() && types[0] == wanted) found = children[i];
  }
  if (children) XFree(children);
  return found;
}

Window SplashTest::WaitForWindow(WindowKind kind, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    if (const Window found = FindWindow(kind)) {
      // Give the program a moment to draw over its freshly mapped window.
      std::this_thread::sleep_for(150ms);
      return found;
    }
    std::this_thread::sleep_for(5ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return None;
}

void SplashTest::StartAndWaitForWindow() {
  Start();
  const Window window = WaitForWindow(WindowKind::Main);
  ASSERT_NE(window, None);
  window_ = GeometryOf(window);
}

std::vector<std::uint32_t> SplashTest::BandFor(const std::string& content) {
  const auto before = Grab(LabelBand());
  ReportStatus("#### marker ####");
  const auto marked = WaitForChange(LabelBand(), before, 3s);
  ReportStatus(content);
  return WaitForChange(LabelBand(), marked, 3s);
}

Geometry SplashTest::GeometryOf(Window window) {
  XWindowAttributes attributes;
  XGetWindowAttributes(display_, window, &attributes);
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

std::string SplashTest::TextProperty(Window window, const char* name) {
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char* data = nullptr;
  std::string value;
  if (XGetWindowProperty(display_, window, AtomOf(display_, name), 0, 1 << 20, False, AnyPropertyType, &type,
                         &format, &items, &after, &data) == Success && data && format == 8)
    value.assign(reinterpret_cast<char*>(data), items);
  if (data) XFree(data);
  return value;
}

std::vector<long> SplashTest::CardinalProperty(Window window, const char* name, const char* typeName) {
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char* data = nullptr;
  std::vector<long> values;
  if (XGetWindowProperty(display_, window, AtomOf(display_, name), 0, 64, False, AtomOf(display_, typeName),
                         &type, &format, &items, &after, &data) == Success && data && format == 32) {
    const long* longs = reinterpret_cast<const long*>(data);
    values.assign(longs, longs + items);
  }
  if (data) XFree(data);
  return values;
}

std::vector<std::string> SplashTest::AtomListProperty(Window window, const char* name) {
  std::vector<std::string> names;
  for (long atom : CardinalProperty(window, name, "ATOM")) {
    char* text = XGetAtomName(display_, static_cast<Atom>(atom));
    if (text) {
      names.emplace_back(text);
      XFree(text);
    }
  }
  return names;
}

std::vector<std::uint32_t> SplashTest::Grab(const Geometry& area) {
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), area.x, area.y, area.width, area.height,
                            AllPlanes, ZPixmap);
  std::vector<std::uint32_t> pixels;
  if (!image) return pixels;
  pixels.reserve(static_cast<std::size_t>(area.width) * area.height);
  for (int y = 0; y < area.height; ++y)
    for (int x = 0; x < area.width; ++x) pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
  XDestroyImage(image);
  return pixels;
}

void SplashTest::PressKey(unsigned long keysym) {
  const KeyCode code = XKeysymToKeycode(display_, keysym);
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  XSync(display_, False);
}

std::vector<std::uint32_t> SplashTest::WaitForChange(const Geometry& area, const std::vector<std::uint32_t>& before,
                                                     std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::vector<std::uint32_t> now;
  do {
    now = Grab(area);
    if (now != before) return now;
    std::this_thread::sleep_for(2ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return now;
}

}  // namespace windowtest
