// Painting time by screen depth: on a private Xvfb of 8 (PseudoColor), 16 and 24 bits, from just
// before exec to the window mapped, and to the whole picture on screen in its nearest colours.
// Printed as a table; nothing is a pass or a fail.
//
// usage: bench_paint_depths LUMIVEL [--runs N] [--size WxH]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <spawn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

using namespace bench;

// How long one run may poll for the picture before it counts as a failure; the failure line prints
// it in seconds.
constexpr double GiveUpMs = 20000;

// An Xvfb of the bench's own on a free display number, killed when it goes. The tree's starter
// (scripts/virtual-display, found from where this file was compiled) becomes the server, so the
// child's pid is the server's.
class Server {
 public:
  // Spawns the starter with the screen string as its only argument and its stdout on a pipe, then
  // reads the first line the starter writes as the display number, so "5" gives ":5". If the pipe,
  // the spawn or the read fails, name_ stays empty and main reports that there is no Xvfb.
  explicit Server(const std::string& screen) {
    int fds[2];
    // Both ends are close-on-exec; dup2 onto fd 1 gives the starter a copy without that flag, so
    // only its stdout stays open across exec.
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    std::string starter =
        (std::filesystem::path(__FILE__).parent_path() / "../scripts/virtual-display").lexically_normal().string();
    // A mutable copy, because posix_spawn takes char* arguments.
    std::string size = screen;
    char* argv[] = {starter.data(), size.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    // On failure pid_ is -1, which skips the read loop below and the kill in the destructor.
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end is closed so that read sees end of file, rather than blocking, once
    // the starter's stdout closes without a line feed.
    close(fds[1]);
    std::string number;
    char c;
    while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  // Kills and reaps the server, so each depth's server is gone before the next depth starts its
  // own.
  ~Server() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& Name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// Scales one channel from its mask's bits to 0..255, rounding. With a 16-bit red mask of 0xF800
// the shift is 11 and top is 31: a channel of 31 gives 255, and 16 gives (4080 + 15) / 31 = 132.
std::uint32_t Widen(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  const int shift = __builtin_ctzl(mask);
  const unsigned long top = mask >> shift;
  return static_cast<std::uint32_t>((((pixel & mask) >> shift) * 255 + top / 2) / top);
}

// The colour at x, y of the root window as 0xRRGGBB, whatever the visual.
std::uint32_t ColourAt(Display* display, int x, int y) {
  // Each sample is a round trip to the server, one pixel at a time.
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0;
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  const int screen = DefaultScreen(display);
  const Visual* visual = DefaultVisual(display, screen);
  // Colours are read from the masks on TrueColor and DirectColor; otherwise, as with the 8-bit
  // PseudoColor screen, the colourmap is asked and its 16-bit channels are cut to their top 8
  // bits.
  if (visual->c_class == TrueColor || visual->c_class == DirectColor)
    return Widen(pixel, visual->red_mask) << 16 | Widen(pixel, visual->green_mask) << 8 | Widen(pixel, visual->blue_mask);
  XColor colour{};
  colour.pixel = pixel;
  XQueryColors(display, DefaultColormap(display, screen), &colour, 1);
  return static_cast<std::uint32_t>(colour.red >> 8) << 16 | static_cast<std::uint32_t>(colour.green >> 8) << 8 |
         (colour.blue >> 8);
}

// The mapped top-level window of process `pid`, or None.
Window WindowOf(Display* display, pid_t pid) {
  // Only the root's direct children are searched, by _NET_WM_PID; a matching window counts only
  // once it is viewable.
  const Atom netWmPid = XInternAtom(display, "_NET_WM_PID", False);
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  Window found = None;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return None;
  for (unsigned i = 0; i < count && !found; ++i) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, children[i], netWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success && data && items == 1 && *reinterpret_cast<long*>(data) == pid) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
        found = children[i];
    }
    if (data) XFree(data);
  }
  if (children) XFree(children);
  return found;
}

// Whether 16 points spread over the picture (above its label band) show it, to within what a
// colour cube makes of a colour.
bool ShowsPicture(Display* display, int left, int top, const Picture& picture) {
  // Allowed difference per channel. Samples sit at the odd eighths, so on a 640-wide picture x is
  // 80, 240, 400 and 560, and y spreads the same way over the rows above BandRows.
  constexpr int Tolerance = 56;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const int x = (2 * i + 1) * picture.Width / 8, y = (2 * j + 1) * (picture.Height - BandRows) / 8;
      const std::uint32_t got = ColourAt(display, left + x, top + y), want = picture.At(x, y);
      // Shifts 0, 8 and 16 compare blue, green and red; any channel out of tolerance fails the
      // whole check.
      for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) > Tolerance)
          return false;
    }
  return true;
}

struct Figures {
  std::vector<double> Mapped, Picture, Paint;
  int Failures = 0;
};

// One launch on the private server: DISPLAY points the child at it, and the loop polls about every
// millisecond, first for the window and then for the picture. Both times are taken from
// child.ExecAt().
void RunOnce(Display* display, const std::string& serverName, const RunDir& dir, const Picture& picture,
             Figures& figures) {
  dir.RemoveStatusFile();
  setenv("DISPLAY", serverName.c_str(), 1);
  Child child({dir.Lumivel()}, dir.Path());
  // NAN marks a moment that was never reached.
  double mappedAt = NAN, pictureAt = NAN;
  Window window = None;
  const double giveUp = NowMs() + GiveUpMs;
  while (NowMs() < giveUp && !child.Exited()) {
    if (!window) {
      window = WindowOf(display, child.Pid());
      if (window) mappedAt = NowMs();
    }
    if (window) {
      XWindowAttributes attributes;
      int x = 0, y = 0;
      Window ignored;
      XGetWindowAttributes(display, window, &attributes);
      // The window's origin on the root, which ShowsPicture adds to its sample points.
      XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &ignored);
      if (ShowsPicture(display, x, y, picture)) {
        pictureAt = NowMs();
        break;
      }
    }
    SleepMs(1);
  }
  // The child and whatever it started are ended and reaped before the next launch.
  child.Kill();
  dir.EndItsProcesses();
  ReapOrphans();
  // A failed run adds to Failures only, so each row's n can be below the run count.
  if (std::isnan(pictureAt)) {
    ++figures.Failures;
    return;
  }
  figures.Mapped.push_back(mappedAt - child.ExecAt());
  figures.Picture.push_back(pictureAt - child.ExecAt());
  figures.Paint.push_back(pictureAt - mappedAt);
}

void PrintRow(const char* depth, const char* what, const std::vector<double>& values) {
  const Summary s = Summarize(values);
  std::printf("%-8s %-22s %s %s %s %s   n=%zu\n", depth, what, Ms(s.Median).c_str(), Ms(s.P95).c_str(),
              Ms(s.Min).c_str(), Ms(s.Max).c_str(), s.N);
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage = "bench_paint_depths LUMIVEL [--runs N] [--size WxH]";
  // LUMIVEL must come first here; every later argument is an option.
  if (argc < 2) Usage(usage);
  std::string lumivel = argv[1];
  int runs = 10, width = 640, height = 480;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc)
      runs = std::atoi(argv[++i]);
    else if (arg == "--size" && i + 1 < argc && ParseSize(argv[i + 1], width, height))
      ++i;
    else
      Usage(usage);
  }
  // Made absolute so a relative path from the command line keeps naming the same file.
  lumivel = std::filesystem::absolute(lumivel).string();
  BecomeSubreaper();
  const Picture picture = MakePicture(width, height);
  struct Depth {
    const char* Name;
    const char* Screen;
  };
  const Depth depths[] = {{"8-bit", "1280x1024x8"}, {"16-bit", "1280x1024x16"}, {"24-bit", "1280x1024x24"}};
  bool printedHeader = false;
  std::vector<std::string> rows;
  for (const Depth& depth : depths) {
    // A fresh server for each depth, destroyed when this iteration ends.
    Server server(depth.Screen);
    Display* display = server.Name().empty() ? nullptr : XOpenDisplay(server.Name().c_str());
    if (!display) {
      std::fprintf(stderr, "bench_paint_depths: no Xvfb with screen %s\n", depth.Screen);
      return 1;
    }
    // The header is printed once, using the first depth's display.
    if (!printedHeader) {
      PrintHeader("painting by screen depth", display, width, height);
      std::printf("runs:         %d a depth, each on a fresh Xvfb 1280x1024 of that depth\n\n", runs);
      std::printf("%-8s %-22s %9s %9s %9s %9s   (ms)\n", "depth", "figure", "median", "p95", "min", "max");
      printedHeader = true;
    }
    RunDir dir(lumivel, picture);
    Figures figures;
    RunOnce(display, server.Name(), dir, picture, figures);  // warm-up: caches, the server's first client
    // The warm-up's figures are thrown away.
    figures = Figures{};
    for (int run = 0; run < runs; ++run) RunOnce(display, server.Name(), dir, picture, figures);
    PrintRow(depth.Name, "exec to mapped", figures.Mapped);
    PrintRow(depth.Name, "exec to picture shown", figures.Picture);
    PrintRow(depth.Name, "mapped to picture", figures.Paint);
    if (figures.Failures) std::printf("%-8s %d runs never showed the picture within %.0f s\n", depth.Name,
                                      figures.Failures, GiveUpMs / 1000);
    // The connection is closed before the server is killed at the end of scope.
    XCloseDisplay(display);
  }
  return 0;
}
