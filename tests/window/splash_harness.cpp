// Window tests: process control and X server queries for the splash tests.
#include "tests/window/splash_harness.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

long MemoryKiB(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

const ProgramUnderTest& UnderTest() {
  static const ProgramUnderTest program = [] {
    ProgramUnderTest p;
    const char* windows = std::getenv("LUMIVEL_WINDOWS_BUILD");
    if (windows == nullptr || *windows == '\0') {
      p.Program = LUMIVEL_EXE;
      p.Demo = DEMO_EXE;
      return p;
    }
    p.Wine = true;
    p.Program = std::string(windows) + "/lumivel.exe";
    p.Demo = std::string(windows) + "/Demo.exe";
    p.Tool = std::string(windows) + "/window_test_tool.exe";
    const char* loader = std::getenv("WINELOADER");
    p.Loader = loader != nullptr && *loader != '\0' ? loader : "/usr/lib/wine/wine64";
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
  fs::copy_file(UnderTest().Program, AppDir() + "/" + ProgramName());
}

void SplashTest::TearDown() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (privateDisplay_) {
    XCloseDisplay(privateDisplay_);
    privateDisplay_ = nullptr;
    display_ = SharedDisplay();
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

void SplashTest::WritePicture(const std::string& name, int width, int height) {
  pictureWidth_ = width;
  pictureHeight_ = height;
  WriteWorkFile(name, testsupport::Bitmap24(width, height, [height](int x, int y) {
                  return testsupport::TestPattern(x, y, height);
                }));
}

void SplashTest::InstallIdleTarget(const std::string& name) const {
  const std::string path = AppDir() + "/" + name;
  // The Windows tool plays the same part: it records into target.log and idles until the test's
  // folder is gone.
  if (UnderWine()) {
    fs::copy_file(UnderTest().Tool, path);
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

void SplashTest::InstallDemo() const { fs::copy_file(UnderTest().Demo, AppDir() + "/Demo.exe"); }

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
  std::vector<char*> argv{const_cast<char*>(UnderTest().Loader.c_str()), const_cast<char*>(UnderTest().Tool.c_str())};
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

namespace {

// The tree's own starter, found from where this file was compiled: the build names its sources by
// their full paths.
std::string VirtualDisplayStarter() {
  return (fs::path(__FILE__).parent_path() / "../../scripts/virtual-display").lexically_normal().string();
}

}  // namespace

PrivateServer::PrivateServer(const std::string& screen, const std::vector<std::string>& extra) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  std::vector<std::string> arguments{VirtualDisplayStarter(), screen};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // The starter becomes the server: the child's pid is the server's, to kill and to wait for.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  // The server writes its number and a line feed once it accepts connections.
  std::string number;
  char c;
  while (pid_ > 0) {
    const ssize_t got = read(fds[0], &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (!number.empty()) display_ = ":" + number;
}

PrivateServer::~PrivateServer() { Kill(); }

void PrivateServer::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

bool SplashTest::UseServer(const std::string& name) {
  EXPECT_FALSE(name.empty()) << "the private X server did not start";
  if (name.empty()) return false;
  privateDisplay_ = XOpenDisplay(name.c_str());
  EXPECT_NE(privateDisplay_, nullptr) << "cannot connect to the private X server " << name;
  if (!privateDisplay_) return false;
  display_ = privateDisplay_;
  serverName_ = name;
  return true;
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
    else if (!serverName_.empty()) setenv("DISPLAY", serverName_.c_str(), 1);
    // The font matches a start keeps for the next go to the test's own folder: each test starts
    // as on a machine where the splash never ran, whatever ran before it.
    setenv("XDG_CACHE_HOME", (root_ + "/cache").c_str(), 1);
    if (UnderWine()) {
      const char* loader = UnderTest().Loader.c_str();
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

namespace {

// Whether the process has ended, its status left for WaitForExit to collect.
bool HasEnded(pid_t pid) {
  if (pid <= 0) return true;
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

bool AllOneColour(const std::vector<std::uint32_t>& pixels) {
  return std::all_of(pixels.begin(), pixels.end(), [&](std::uint32_t p) { return p == pixels.front(); });
}

// What of `area` lies on the screen: XGetImage refuses anything past its edges.
Geometry OnScreen(Display* display, const Geometry& area) {
  const int screen = DefaultScreen(display);
  const int left = std::max(area.X, 0), top = std::max(area.Y, 0);
  const int right = std::min(area.X + area.Width, DisplayWidth(display, screen));
  const int bottom = std::min(area.Y + area.Height, DisplayHeight(display, screen));
  return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

}  // namespace

Window SplashTest::WaitForWindow(WindowKind kind, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  Window found = None;
  do {
    found = FindWindow(kind);
    // A program that has ended shows no window any more: no use waiting out the deadline.
    if (found || HasEnded(pid_)) break;
    std::this_thread::sleep_for(5ms);
  } while (std::chrono::steady_clock::now() < deadline);
  if (!found) return None;
  // Mapped is not drawn: wait until the program has painted what it shows. That is the picture
  // the test wrote when the window has its size; otherwise (a box, a picture of other bytes)
  // until the window's pixels hold still and are more than the one colour of an empty window.
  std::vector<std::uint32_t> last;
  do {
    const Geometry window = GeometryOf(found);
    const Geometry visible = OnScreen(display_, window);
    if (visible.Empty()) return found;
    if (kind == WindowKind::Main && window.Width == pictureWidth_ && window.Height == pictureHeight_) {
      if (ShowsWrittenPicture(window)) {
        // The picture shows before the label's font is open: wait for the label's text too, or
        // a few seconds, for a label that has none.
        const auto labelDeadline = std::chrono::steady_clock::now() + 5s;
        while (!ShowsTextInLabelRows(window) && std::chrono::steady_clock::now() < labelDeadline)
          std::this_thread::sleep_for(5ms);
        return found;
      }
      std::this_thread::sleep_for(5ms);
      continue;
    }
    std::vector<std::uint32_t> now = Grab(visible);
    if (!now.empty() && now == last && !AllOneColour(now)) return found;
    last = std::move(now);
    std::this_thread::sleep_for(20ms);
  } while (std::chrono::steady_clock::now() < deadline);
  // Never settled: the pixel checks that follow say how it looks.
  return FindWindow(kind) ? found : None;
}

bool SplashTest::ShowsTextInLabelRows(const Geometry& window) {
  // Black text on the pattern's light bottom rows, beyond what a colour cube's rounding explains.
  constexpr int Tolerance = 96, MinTextPixels = 5;
  const Geometry visible = OnScreen(display_, window);
  const int top = pictureHeight_ - 20, height = std::min(14, visible.Height - top);
  const int width = std::min(visible.Width, pictureWidth_) - 8;
  if (width <= 0 || height <= 0 || visible.X != window.X || visible.Y != window.Y) return true;
  const auto got = Grab({window.X + 8, window.Y + top, width, height});
  if (got.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) return false;
  int text = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t have = got[static_cast<std::size_t>(y) * width + x];
      const std::uint32_t want = testsupport::TestPattern(x + 8, y + top, pictureHeight_);
      for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(static_cast<int>((have >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) > Tolerance) {
          ++text;
          break;
        }
    }
  return text >= MinTextPixels;
}

bool SplashTest::ShowsWrittenPicture(const Geometry& window) {
  // A colour cube of 6 levels is at most one step (51) off in a channel, a 5-bit channel 4.
  constexpr int Tolerance = 56;
  const Geometry visible = OnScreen(display_, window);
  const int width = std::min(visible.Width, pictureWidth_);
  const int height = std::min(visible.Height, pictureHeight_ - 24);
  if (width <= 0 || height <= 0 || visible.X != window.X || visible.Y != window.Y) return true;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const int x = (2 * i + 1) * width / 8, y = (2 * j + 1) * height / 8;
      const auto got = Grab({window.X + x, window.Y + y, 1, 1});
      if (got.size() != 1) return false;
      const std::uint32_t want = testsupport::TestPattern(x, y, pictureHeight_);
      for (int shift = 0; shift <= 16; shift += 8) {
        const int a = static_cast<int>((got[0] >> shift) & 0xFF), b = static_cast<int>((want >> shift) & 0xFF);
        if (std::abs(a - b) > Tolerance) return false;
      }
    }
  return true;
}

void SplashTest::StartAndWaitForWindow() {
  Start();
  const Window window = WaitForWindow(WindowKind::Main);
  ASSERT_NE(window, None) << "the splash window never showed";
  window_ = GeometryOf(window);
  ASSERT_FALSE(window_.Empty());
}

std::vector<std::uint32_t> SplashTest::BandFor(const std::string& content) {
  const auto before = Grab(LabelBand());
  ReportStatus("#### marker ####");
  const auto marked = WaitForChange(LabelBand(), before);
  if (!marked) {
    ADD_FAILURE() << "the label never showed the marker before \"" << content.substr(0, 40) << "\"";
    return {};
  }
  ReportStatus(content);
  const auto shown = WaitForChange(LabelBand(), *marked);
  if (!shown) {
    ADD_FAILURE() << "the label never changed from the marker to \"" << content.substr(0, 40) << "\"";
    return {};
  }
  return *shown;
}

Geometry SplashTest::GeometryOf(Window window) {
  XWindowAttributes attributes;
  if (window == None || !XGetWindowAttributes(display_, window, &attributes)) return {};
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

namespace {

// A channel of `mask` widened to 8 bits, as a server's visual maps it back to colours.
std::uint32_t Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  const int shift = __builtin_ctzl(mask);
  const unsigned long top = mask >> shift;
  return static_cast<std::uint32_t>((((pixel & mask) >> shift) * 255 + top / 2) / top);
}

}  // namespace

std::vector<std::uint32_t> SplashTest::Grab(const Geometry& area) {
  std::vector<std::uint32_t> pixels;
  if (area.Empty()) return pixels;
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), area.X, area.Y, area.Width, area.Height,
                            AllPlanes, ZPixmap);
  if (!image) return pixels;
  const int screen = DefaultScreen(display_);
  const Visual* visual = DefaultVisual(display_, screen);
  pixels.reserve(static_cast<std::size_t>(area.Width) * area.Height);
  for (int y = 0; y < area.Height; ++y)
    for (int x = 0; x < area.Width; ++x) pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)));
  XDestroyImage(image);
  if (visual->c_class == TrueColor || visual->c_class == DirectColor) {
    const bool plain = visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
    for (std::uint32_t& p : pixels)
      p = plain ? p & 0xFFFFFF
                : Channel(p, visual->red_mask) << 16 | Channel(p, visual->green_mask) << 8 | Channel(p, visual->blue_mask);
    return pixels;
  }
  // A colour map: each entry that occurs, looked up once.
  std::vector<XColor> entries;
  for (const std::uint32_t p : pixels)
    if (std::none_of(entries.begin(), entries.end(), [p](const XColor& c) { return c.pixel == p; })) {
      XColor c{};
      c.pixel = p;
      entries.push_back(c);
    }
  XQueryColors(display_, DefaultColormap(display_, screen), entries.data(), static_cast<int>(entries.size()));
  for (std::uint32_t& p : pixels)
    for (const XColor& c : entries)
      if (c.pixel == p) {
        p = static_cast<std::uint32_t>(c.red >> 8) << 16 | static_cast<std::uint32_t>(c.green >> 8) << 8 | (c.blue >> 8);
        break;
      }
  return pixels;
}

namespace {

// Whether one of the two windows lies inside the other (or they are one): a focus on a frame
// or on a client's inner window both count.
bool Related(Display* display, Window a, Window b) {
  auto inside = [display](Window inner, Window outer) {
    for (Window at = inner; at != None;) {
      if (at == outer) return true;
      Window root, parent, *children = nullptr;
      unsigned int count = 0;
      if (!XQueryTree(display, at, &root, &parent, &children, &count)) return false;
      if (children) XFree(children);
      if (at == root) return false;
      at = parent;
    }
    return false;
  };
  return inside(a, b) || inside(b, a);
}

}  // namespace

void SplashTest::PressKey(unsigned long keysym) {
  const KeyCode code = XKeysymToKeycode(display_, keysym);
  auto press = [&] {
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XSync(display_, False);
  };
  const Window box = UnderWine() ? FindWindow(WindowKind::Dialog) : None;
  if (box == None) {
    press();
    return;
  }
  // Under Wine a box is given the focus a moment after it maps, and even with the focus its
  // keys may go to the window Wine still takes for the foreground: a key that reached nobody is
  // pressed again, and a box that takes none is answered through its own message queue.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const auto deadline = std::chrono::steady_clock::now() + 1s;
    while (std::chrono::steady_clock::now() < deadline) {
      Window focus = None;
      int revert = 0;
      XGetInputFocus(display_, &focus, &revert);
      if (focus != None && focus != PointerRoot && Related(display_, focus, box)) break;
      std::this_thread::sleep_for(10ms);
    }
    press();
    for (int waited = 0; waited < 50 && FindWindow(WindowKind::Dialog) == box; ++waited)
      std::this_thread::sleep_for(10ms);
    if (FindWindow(WindowKind::Dialog) != box) return;
  }
  RunTool({"answer-box"});
}

std::optional<std::vector<std::uint32_t>> SplashTest::WaitForChange(const Geometry& area,
                                                                    const std::vector<std::uint32_t>& before,
                                                                    std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    std::vector<std::uint32_t> now = Grab(area);
    if (now != before) return now;
    std::this_thread::sleep_for(2ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

}  // namespace windowtest
