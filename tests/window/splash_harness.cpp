// Window tests: process control and X server queries for the splash tests.
#include "tests/window/splash_harness.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <errno.h>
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
// Windows come and go while the tests look at them; a request about one that has just gone is
// answered with an error that must not end the test program.
Display* SharedDisplay() {
  static Display* const display = [] {
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    return XOpenDisplay(nullptr);
  }();
  return display;
}

// Whether the window carries the Motif hints of a window without decorations.
bool Undecorated(const std::vector<long>& motif) { return motif.size() == 5 && (motif[0] & 2) && motif[2] == 0; }

}  // namespace

const ProgramUnderTest& UnderTest() {
  static const ProgramUnderTest program = [] {
    ProgramUnderTest p;
    const char* windows = std::getenv("LUMIVEL_WINDOWS_BUILD");
    if (windows == nullptr || *windows == '\0') {
      p.program = LUMIVEL_EXE;
      p.demo = DEMO_EXE;
      return p;
    }
    p.wine = true;
    p.program = std::string(windows) + "/lumivel.exe";
    p.demo = std::string(windows) + "/Demo.exe";
    p.tool = std::string(windows) + "/window_test_tool.exe";
    const char* loader = std::getenv("WINELOADER");
    p.loader = loader != nullptr && *loader != '\0' ? loader : "/usr/lib/wine/wine64";
    return p;
  }();
  return program;
}

void SplashTest::SetUp() {
  display_ = SharedDisplay();
  ASSERT_NE(display_, nullptr) << "window tests need the X server that scripts/test starts (DISPLAY)";
  char pattern[] = "/tmp/lumivel-window-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  root_ = pattern;
  fs::create_directories(AppDir());
  fs::create_directories(WorkDir());
  // A copy, not a link: the program finds its target beside the file it was started from.
  fs::copy_file(UnderTest().program, AppDir() + "/" + ProgramName());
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
  // The Windows tool plays the same part: it records into target.log and idles until the test's
  // folder is gone.
  if (UnderWine()) {
    fs::copy_file(UnderTest().tool, path);
    return;
  }
  std::ofstream script(path);
  script << "#!/bin/sh\n"
            "echo $$ >> target.pid\n"
            "{ pwd; for a in \"$0\" \"$@\"; do echo \"arg:$a\"; done; } > target.log.new\n"
            "mv target.log.new target.log\n"
            "exec sleep 60\n";
  script.close();
  chmod(path.c_str(), 0755);
}

void SplashTest::InstallDemo() const { fs::copy_file(UnderTest().demo, AppDir() + "/Demo.exe"); }

std::string SplashTest::ProgramPath(const std::string& path) const {
  if (!UnderWine()) return path;
  // Wine's drive Z: is the root of the file system, with backslashes between the names.
  std::string windows = "Z:" + path;
  for (char& c : windows)
    if (c == '/') c = '\\';
  return windows;
}

std::string SplashTest::ProgramClass() const {
  return UnderWine() ? std::string("lumivel.exe\0lumivel.exe\0", 24) : std::string("lumivel\0Lumivel\0", 16);
}

namespace {

// Runs the loader on the tool in `directory`, standard output to `out` (or left as it is).
[[noreturn]] void ExecTool(const std::string& directory, const std::vector<std::string>& arguments, int out) {
  if (out >= 0) dup2(out, 1);
  if (chdir(directory.c_str()) != 0) _exit(127);
  std::vector<char*> argv{const_cast<char*>(UnderTest().loader.c_str()), const_cast<char*>(UnderTest().tool.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

}  // namespace

pid_t SplashTest::StartTool(const std::vector<std::string>& arguments) {
  const pid_t tool = fork();
  if (tool == 0) ExecTool(WorkDir(), arguments, -1);
  return tool;
}

std::string SplashTest::RunTool(const std::vector<std::string>& arguments) {
  int out[2];
  if (pipe(out) != 0) return std::string();
  const pid_t tool = fork();
  if (tool == 0) {
    close(out[0]);
    ExecTool(WorkDir(), arguments, out[1]);
  }
  close(out[1]);
  std::string output;
  char buffer[4096];
  for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    output.append(buffer, static_cast<std::size_t>(got));
  }
  close(out[0]);
  waitpid(tool, nullptr, 0);
  return output;
}

pid_t SplashTest::Start(bool withDisplay) {
  const std::string exe = AppDir() + "/" + ProgramName();
  const std::string work = WorkDir();
  const std::string log = WorkPath("stderr.log");
  pid_ = fork();
  if (pid_ == 0) {
    if (chdir(work.c_str()) != 0) _exit(127);
    const int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) dup2(err, 2);
    if (!withDisplay) unsetenv("DISPLAY");
    if (UnderWine()) {
      const char* loader = UnderTest().loader.c_str();
      execl(loader, loader, exe.c_str(), static_cast<char*>(nullptr));
    } else {
      execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    }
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
  XSync(display_, False);
  // Top-level windows, and under a reparenting window manager the clients inside its frames.
  std::vector<Window> candidates;
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return None;
  for (unsigned i = 0; i < count; ++i) {
    candidates.push_back(children[i]);
    Window* inner = nullptr;
    unsigned innerCount = 0;
    if (XQueryTree(display_, children[i], &root, &parent, &inner, &innerCount)) {
      candidates.insert(candidates.end(), inner, inner + innerCount);
      if (inner) XFree(inner);
    }
  }
  if (children) XFree(children);
  for (const Window candidate : candidates) {
    const auto pid = CardinalProperty(candidate, "_NET_WM_PID", "CARDINAL");
    if (pid.empty() || pid[0] != pid_) continue;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, candidate, &attributes) || attributes.map_state != IsViewable) continue;
    // Wine names every window of a Windows program a normal one; the splash is the one without
    // decorations, a message box has its frame.
    if (UnderWine()) {
      const bool undecorated = Undecorated(CardinalProperty(candidate, "_MOTIF_WM_HINTS", "_MOTIF_WM_HINTS"));
      if (undecorated == (kind == WindowKind::Main)) return candidate;
      continue;
    }
    const std::string wanted =
        kind == WindowKind::Dialog ? "_NET_WM_WINDOW_TYPE_DIALOG" : "_NET_WM_WINDOW_TYPE_NORMAL";
    const auto types = AtomListProperty(candidate, "_NET_WM_WINDOW_TYPE");
    if (!types.empty() && types[0] == wanted) return candidate;
  }
  return None;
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

std::string SplashTest::MessageText(Window box) {
  if (!UnderWine()) return TextProperty(box, "_LUMIVEL_MESSAGE_TEXT");
  // A Windows message box keeps its text to itself; the tool reads it as an accessibility tool
  // would. Its first line is the title; Windows keeps line breaks in controls as CR LF.
  std::string shown = RunTool({"read-box"});
  const std::size_t titleEnd = shown.find('\n');
  if (titleEnd == std::string::npos) return std::string();
  shown.erase(0, titleEnd + 1);
  for (std::size_t at; (at = shown.find("\r\n")) != std::string::npos;) shown.erase(at, 1);
  return shown;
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
