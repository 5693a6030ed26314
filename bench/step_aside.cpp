// How soon the splash steps aside for its program's window: from the MapNotify of the target's
// top-level window on the root, as this bench sees it, until the splash's top-level (its frame
// under a window manager) is below the target's among the root's children. The stacking is
// looked at again on every change the root reports (ConfigureNotify, and creation, reparenting,
// mapping of its children), so each change is seen as it arrives, and the run is watched for
// 1.5 s after the map: the figure is the last moment it went beneath, so a splash that steps
// aside and comes back over the window counts as not beneath.
//
// Natively the target is this program again (a Demo.exe that execs it with --window-target),
// which opens its window over the splash once the bench writes "open" in the run's folder, a
// random 0..100 ms after the label showed, so the map falls at every phase of the 100 ms tick.
// Without a window manager and then under openbox, which the bench starts on the server itself.
// Without one also a window put at the bottom of the stack before it maps, which the splash must
// go beneath itself.
// With --wine, LOADER lumivel.exe with TARGET.exe (bench_window_target_win32.exe) as its Demo.exe,
// under the window manager already on the server (openbox, started here if there is none).
//
// usage: bench_step_aside LUMIVEL [--runs N] [--desktop none|openbox|both] [--trace]
//        bench_step_aside --wine LOADER --target TARGET.exe LUMIVEL.exe [--runs N] [--trace]
// --trace prints each run's changes of the order (ms after the map) as it goes.
#include <spawn.h>
#include <sys/inotify.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"

extern char** environ;

namespace {

using namespace bench;

constexpr const char* TargetTitle = "lumivel bench target";
constexpr double TickMs = 100;
constexpr double WatchMs = 1500;  // after the map; Wine's last raise of the window comes at 1000 ms
constexpr int TargetWidth = 600, TargetHeight = 400;

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// ---------------------------------------------------------------------------------------------
// The native target: maps its window once DIR/open appears, keeps it until DIR/close appears
// or DIR goes. The connection is made beforehand, so the bench times the window, not Xlib's start.
// It is created when it is shown, on top of every other window, as a program that opens its
// dialog then does. `lowered`: put at the bottom of the stack before it maps, as a window created
// before the splash's own would be, so that without a window manager the splash has to move.

Window CreateTargetWindow(Display* display, int x, int y, int width, int height) {
  const int screen = DefaultScreen(display);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = 0x00ff00;
  const Window window = XCreateWindow(display, RootWindow(display, screen), x, y, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                      CWBackPixel, &attributes);
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = x;
  hints.y = y;
  hints.width = width;
  hints.height = height;
  XSetWMNormalHints(display, window, &hints);
  XStoreName(display, window, TargetTitle);
  long pid = getpid();
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&pid), 1);
  return window;
}

int RunWindowTarget(const std::string& dir, int x, int y, int width, int height, bool lowered) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  const int inotify = inotify_init1(IN_CLOEXEC);
  inotify_add_watch(inotify, dir.c_str(), IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF);
  char events[4096];
  while (!Exists(dir + "/open")) {
    if (!Exists(dir)) return 1;
    pollfd fd{inotify, POLLIN, 0};
    if (poll(&fd, 1, 100) > 0 && read(inotify, events, sizeof events) < 0) return 1;
  }
  const Window window = CreateTargetWindow(display, x, y, width, height);
  if (lowered) XLowerWindow(display, window);
  XMapWindow(display, window);
  XFlush(display);
  while (!Exists(dir + "/close") && Exists(dir)) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
    }
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {inotify, POLLIN, 0}};
    if (poll(fds, 2, 100) > 0 && (fds[1].revents & POLLIN) && read(inotify, events, sizeof events) < 0) break;
  }
  XCloseDisplay(display);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Openbox with its built-in defaults, as the window tests and scripts/wine.sh start it.

class Openbox {
 public:
  ~Openbox() { Stop(); }

  bool Start(Display* display) {
    char config[] = "/tmp/lumivel-openbox-XXXXXX";
    const int fd = mkstemp(config);
    if (fd < 0) return false;
    close(fd);
    config_ = config;
    // It must be an XML document: given an empty file, openbox shows a window about it.
    std::ofstream(config_) << "<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\"/>\n";
    char* argv[] = {const_cast<char*>("openbox"), const_cast<char*>("--sm-disable"),
                    const_cast<char*>("--config-file"), config_.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&pid_, "openbox", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      pid_ = -1;
      return false;
    }
    const double deadline = NowMs() + 10000;
    while (NowMs() < deadline && !HasWindowManager(display)) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      SleepMs(20);
    }
    return Manages(display, deadline);
  }

  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    if (!config_.empty()) unlink(config_.c_str());
    config_.clear();
  }

  // A window manager that follows EWMH names its check window on the root once it has the screen.
  static bool HasWindowManager(Display* display) {
    Atom type;
    int format;
    unsigned long items = 0, after;
    unsigned char* data = nullptr;
    bool named = XGetWindowProperty(display, DefaultRootWindow(display),
                                    XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False, XA_WINDOW,
                                    &type, &format, &items, &after, &data) == Success &&
                 items == 1;
    // A window manager that has gone may leave the property naming a window that is no more.
    XWindowAttributes a;
    if (named) named = XGetWindowAttributes(display, *reinterpret_cast<Window*>(data), &a) != 0;
    if (data) XFree(data);
    return named;
  }

 private:
  // Openbox names its check window before its event loop runs and drops the map requests that
  // come before that: only a window it has framed shows that it handles programs' requests.
  bool Manages(Display* display, double deadline) {
    const Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    bool framed = false;
    while (!framed && NowMs() < deadline) {
      XMapWindow(display, probe);
      for (int look = 0; look < 10 && !framed; ++look) {
        XSync(display, False);
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        framed = XQueryTree(display, probe, &root, &parent, &children, &count) && parent != root;
        if (children) XFree(children);
        if (!framed) SleepMs(20);
      }
    }
    XDestroyWindow(display, probe);
    XSync(display, False);
    return framed;
  }

  pid_t pid_ = -1;
  std::string config_;
};

// ---------------------------------------------------------------------------------------------
// The stacking, as the root holds it

std::string TitleOf(Display* display, Window window) {
  std::string title;
  char* name = nullptr;
  if (XFetchName(display, window, &name) && name) title = name;
  if (name) XFree(name);
  return title;
}

// Whether `top` (a root child) is the target's window or the frame around it.
bool IsTargetWindow(Display* display, Window top) {
  if (TitleOf(display, top) == TargetTitle) return true;
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  bool found = false;
  if (XQueryTree(display, top, &root, &parent, &children, &count))
    for (unsigned i = 0; i < count && !found; ++i) found = TitleOf(display, children[i]) == TargetTitle;
  if (children) XFree(children);
  return found;
}

// The root's child that holds `window`: itself, or a window manager's frame.
Window TopLevelOf(Display* display, Window window) {
  for (;;) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return None;
    if (children) XFree(children);
    if (parent == root) return window;
    window = parent;
  }
}

// Whether the splash's top-level is below `target` among the root's children (bottom first).
bool Beneath(Display* display, Window splash, Window target) {
  const Window lower = TopLevelOf(display, splash);
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (lower == None || !XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
    return false;
  int splashAt = -1, targetAt = -1;
  for (unsigned i = 0; i < count; ++i) {
    if (children[i] == lower) splashAt = static_cast<int>(i);
    if (children[i] == target) targetAt = static_cast<int>(i);
  }
  if (children) XFree(children);
  return splashAt >= 0 && targetAt >= 0 && splashAt < targetAt;
}

// Until both windows are gone, so that neither is on the screen of the next run.
void WaitUntilGone(Display* display, const std::vector<Window>& windows, double deadline) {
  XWindowAttributes a;
  for (const Window w : windows)
    while (w != None && XGetWindowAttributes(display, w, &a) && NowMs() < deadline) SleepMs(5);
}

// ---------------------------------------------------------------------------------------------
// One run

struct Desktop {
  std::string Name;
  bool Openbox;  // natively: start openbox for these runs
};

struct Run {
  bool Ok = false;
  double Latency = NAN;  // map -> splash beneath it for good, ms
  double First = NAN;    // map -> splash beneath it for the first time
  double OpenToMap = NAN;
  bool BeneathAtMap = false;
  int Changes = 0;  // times the order of the two changed after the map
  std::string Trace;  // each change, for --trace
  std::string Why;
};

struct Setup {
  std::string Lumivel;         // absolute
  std::string Self;            // this program, for the native target
  std::string Loader, Target;  // under Wine
  bool Wine() const { return !Loader.empty(); }
};

std::mt19937 phases(1);

Run RunOnce(ScreenWatch& screen, const Setup& setup, const Picture& picture, bool lowered) {
  Display* display = screen.Get();
  Run run;
  const int splashX = (screen.Width() - picture.Width) / 2, splashY = (screen.Height() - picture.Height) / 2;
  // Over the splash, reaching past it on every side but its bottom, as the window tests place theirs.
  const int x = splashX - 100, y = splashY - 50;
  std::unique_ptr<RunDir> dir;
  if (setup.Wine()) {
    dir = std::make_unique<RunDir>(setup.Lumivel, setup.Target, picture);
    std::ofstream(dir->Path() + "/target.window")
        << x << " " << y << " " << TargetWidth << " " << TargetHeight << "\n";
  } else {
    dir = std::make_unique<RunDir>(setup.Lumivel, picture);
    std::ofstream(dir->Path() + "/Demo.exe") << "#!/bin/sh\nexec '" << setup.Self << "' --window-target '"
                                             << dir->Path() << "' " << x << " " << y << " " << TargetWidth << " "
                                             << TargetHeight << (lowered ? " lowered" : " top") << "\n";
  }
  dir->RemoveStatusFile();
  std::vector<std::string> argv = setup.Wine() ? std::vector<std::string>{setup.Loader, dir->Program()}
                                               : std::vector<std::string>{dir->Lumivel()};
  screen.Drain();
  Child child(argv, dir->Path());
  const Shown shown = WaitUntilShown(screen, child, picture, setup.Wine() ? 30000 : 10000, child.Pid());
  Window target = None;
  if (!shown.Ok) {
    run.Why = shown.Why;
  } else {
    SleepMs(std::uniform_real_distribution<double>(0, TickMs)(phases));
    screen.Drain();
    std::ofstream(dir->Path() + "/open");
    const double openAt = NowMs();
    double mapAt = NAN, since = NAN;  // since: when the splash last went beneath the target's window
    bool beneath = false;
    const double giveUp = openAt + (setup.Wine() ? 10000 : 5000);
    while (NowMs() < (std::isnan(mapAt) ? giveUp : mapAt + WatchMs)) {
      bool changed = false;
      double at = NAN;  // when this batch of events came in, before any request of the bench's
      while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (std::isnan(at)) at = NowMs();
        changed = true;
        if (event.type == MapNotify && target == None && event.xmap.event == DefaultRootWindow(display) &&
            IsTargetWindow(display, event.xmap.window)) {
          target = event.xmap.window;
          mapAt = at;
          run.OpenToMap = mapAt - openAt;
          beneath = run.BeneathAtMap = Beneath(display, shown.Client, target);
          if (beneath) {
            since = at;
            run.First = 0;
          }
          run.Trace = beneath ? " beneath at the map" : " over at the map";
          changed = false;
        }
      }
      if (target != None && changed) {
        const bool now = Beneath(display, shown.Client, target);
        if (now != beneath) {
          ++run.Changes;
          run.Trace += std::string(" ") + (now ? "beneath" : "over") + " at " + Ms(at - mapAt).substr(3);
          if (now) since = at;
          if (now && std::isnan(run.First)) run.First = at - mapAt;
        }
        beneath = now;
      }
      if (child.Exited()) break;
      pollfd fd{ConnectionNumber(display), POLLIN, 0};
      poll(&fd, 1, 1);
    }
    if (target == None)
      run.Why = "the target's window never mapped";
    else if (child.Exited())
      run.Why = "the splash " + child.How() + " while the target's window was up";
    else if (!beneath)
      run.Why = "the splash was over the target's window " + std::to_string(static_cast<int>(WatchMs)) +
                " ms after its map";
    else {
      run.Ok = true;
      run.Latency = since - mapAt;
    }
  }
  std::ofstream(dir->Path() + "/close");
  child.Kill();
  dir.reset();  // under Wine this kills the target; natively it ends when its folder goes
  ReapOrphans();
  WaitUntilGone(display, {shown.Frame, target}, NowMs() + 3000);
  ReapOrphans();
  if (setup.Wine()) SleepMs(250);  // wineserver tidies up after a killed process
  return run;
}

struct Figures {
  std::string Name;
  bool Lowered = false;  // natively: the target's window put at the bottom of the stack before it maps
  std::vector<double> Latency{}, First{}, OpenToMap{};
  int BeneathAtMap = 0, Changes = 0;
  std::vector<std::string> Failures{};
};

bool tracing = false;

void Record(const Run& run, int r, Figures& f) {
  if (r < 0) return;  // a warm-up
  if (tracing) {
    std::printf("  %s, run %d:%s\n", f.Name.c_str(), r + 1, run.Trace.c_str());
    std::fflush(stdout);
  }
  if (!std::isnan(run.OpenToMap)) f.OpenToMap.push_back(run.OpenToMap);
  if (!run.Ok) {
    f.Failures.push_back("run " + std::to_string(r + 1) + ": " + run.Why);
    return;
  }
  f.Latency.push_back(run.Latency);
  f.First.push_back(run.First);
  f.BeneathAtMap += run.BeneathAtMap;
  f.Changes += run.Changes;
}

// The variants of one desktop interleaved A B B A, so that a change in the machine's load falls on
// all of them alike.
void Measure(ScreenWatch& screen, const Setup& setup, const Picture& picture, int runs, int warmUps,
             const std::vector<Figures*>& variants) {
  for (int r = -warmUps; r < runs; ++r)
    for (std::size_t v = 0; v < variants.size(); ++v) {
      Figures& f = *variants[(r + warmUps) % 2 ? variants.size() - 1 - v : v];
      Record(RunOnce(screen, setup, picture, f.Lowered), r, f);
    }
}

void PrintFigures(const std::string& name, const Figures& f) {
  std::printf("\n  %-44s    median       p95       min       max      n\n", name.c_str());
  auto row = [](const char* what, const std::vector<double>& values) {
    const Summary s = Summarize(values);
    std::printf("  %-44s %s %s %s %s %6zu\n", what, Ms(s.Median).c_str(), Ms(s.P95).c_str(), Ms(s.Min).c_str(),
                Ms(s.Max).c_str(), s.N);
  };
  row("target mapped -> splash beneath it (ms)", f.Latency);
  row("target mapped -> first beneath it (ms)", f.First);
  row("\"open\" written -> target mapped (ms)", f.OpenToMap);
  std::printf("  note: beneath it already when it mapped: %d of %zu runs; stacking changes after the map: %d\n",
              f.BeneathAtMap, f.Latency.size(), f.Changes);
  for (const std::string& failure : f.Failures) std::printf("  failed: %s\n", failure.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 8 && std::string(argv[1]) == "--window-target")
    return RunWindowTarget(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]),
                           std::string(argv[7]) == "lowered");
  const char* usage =
      "bench_step_aside LUMIVEL [--runs N] [--desktop none|openbox|both] [--trace]\n"
      "       bench_step_aside --wine LOADER --target TARGET.exe LUMIVEL.exe [--runs N] [--trace]";
  std::vector<std::string> paths;
  Setup setup;
  int runs = 25;
  std::string desktop = "both";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc)
      runs = std::atoi(argv[++i]);
    else if (arg == "--trace")
      tracing = true;
    else if (arg == "--desktop" && i + 1 < argc)
      desktop = argv[++i];
    else if (arg == "--wine" && i + 1 < argc)
      setup.Loader = argv[++i];
    else if (arg == "--target" && i + 1 < argc)
      setup.Target = std::filesystem::absolute(argv[++i]).string();
    else if (arg.rfind("--", 0) == 0)
      Usage(usage);
    else
      paths.push_back(arg);
  }
  if (paths.size() != 1 || runs < 1 || setup.Wine() == setup.Target.empty() ||
      (desktop != "none" && desktop != "openbox" && desktop != "both"))
    Usage(usage);
  setup.Lumivel = std::filesystem::absolute(paths[0]).string();
  setup.Self = std::filesystem::read_symlink("/proc/self/exe").string();

  BecomeSubreaper();
  ScreenWatch screen;
  const Picture picture = MakePicture(400, 300);
  std::vector<Desktop> desktops;
  if (setup.Wine())
    desktops = {{"lumivel.exe under Wine", false}};
  else {
    if (desktop != "openbox") desktops.push_back({"lumivel, no window manager", false});
    if (desktop != "none") desktops.push_back({"lumivel, openbox", true});
  }

  PrintHeader(setup.Wine() ? "step aside under Wine: target's window mapped -> splash beneath it"
                           : "step aside: target's window mapped -> splash beneath it",
              screen.Get(), picture.Width, picture.Height);
  std::printf("target:       a %dx%d window of Demo.exe's over the splash (100 px left of it, 50 above), shown\n"
              "              0..%.0f ms (random, fixed seed) after the label showed; %s\n",
              TargetWidth, TargetHeight, TickMs,
              setup.Wine() ? "bench_window_target_win32.exe, a WS_POPUP created when shown"
                           : "a plain Xlib window with _NET_WM_PID created\n"
                             "              when shown (on top), and without a window manager also one put beneath the\n"
                             "              splash before it maps");
  std::printf("runs:         %d of each after %d discarded, %s; each watched %.0f ms after the map\n", runs,
              setup.Wine() ? 2 : 1, setup.Wine() ? "one after the other" : "interleaved A B B A, desktop by desktop",
              WatchMs);
  if (setup.Wine()) std::printf("loader:       %s   prefix: %s\n", setup.Loader.c_str(), WinePrefix().c_str());
  std::fflush(stdout);

  // Without a window manager a window mapped beneath the splash as well; a window manager stacks
  // a new window where it likes, whatever its program did before mapping it.
  std::vector<std::vector<Figures>> figures;
  for (const Desktop& d : desktops) {
    figures.push_back({{setup.Wine() ? d.Name : d.Name + ", window on top", false}});
    if (!setup.Wine() && !d.Openbox) figures.back().push_back({d.Name + ", window beneath", true});
  }
  for (std::size_t i = 0; i < desktops.size(); ++i) {
    Openbox openbox;
    const bool managed = Openbox::HasWindowManager(screen.Get());
    std::string failure;
    if ((desktops[i].Openbox || setup.Wine()) && !managed && !openbox.Start(screen.Get()))
      failure = "openbox did not start";
    if (!desktops[i].Openbox && !setup.Wine() && managed) failure = "a window manager is already on the server";
    if (!failure.empty()) {
      for (Figures& f : figures[i]) f.Failures.push_back(failure);
      continue;
    }
    std::vector<Figures*> variants;
    for (Figures& f : figures[i]) variants.push_back(&f);
    Measure(screen, setup, picture, runs, setup.Wine() ? 2 : 1, variants);
  }
  for (const auto& desktop : figures)
    for (const Figures& f : desktop) PrintFigures(f.Name, f);
  return 0;
}
