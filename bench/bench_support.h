// Shared by the bench programs: the test picture, the run directory, launching and reaping,
// watching the X server from outside the measured process, and printing the figures.
// Everything is measured against CLOCK_MONOTONIC, in milliseconds.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/bmp_writer.h"

namespace bench {

// ---------------------------------------------------------------------------------------------
// Time and figures

inline double NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

inline void SleepMs(double ms) {
  timespec ts;
  ts.tv_sec = static_cast<time_t>(ms / 1e3);
  ts.tv_nsec = static_cast<long>((ms - static_cast<double>(ts.tv_sec) * 1e3) * 1e6);
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

struct Summary {
  std::size_t N = 0;
  double Median = NAN, P95 = NAN, Min = NAN, Max = NAN;
};

// p95 by nearest rank, so with few samples it is an observed value rather than an interpolation.
inline Summary Summarize(std::vector<double> values) {
  Summary s;
  s.N = values.size();
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  s.Median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  s.P95 = values[static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(n))) - 1];
  s.Min = values.front();
  s.Max = values.back();
  return s;
}

// `nproc` counts the CPUs this process may run on, not those installed.
inline int Nproc() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

inline std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

// The block every program starts with, so a pasted figure carries its conditions.
inline void PrintHeader(const std::string& what, Display* display, int width, int height) {
  char date[64];
  const std::time_t now = std::time(nullptr);
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S %Z", std::localtime(&now));
  const int screen = DefaultScreen(display);
  std::printf("== %s ==\n", what.c_str());
  std::printf("date:         %s\n", date);
  std::printf("nproc:        %d   load average (1/5/15 min): %s\n", Nproc(), LoadAverage().c_str());
  std::printf("X server:     %s  screen %dx%dx%d\n", DisplayString(display), DisplayWidth(display, screen),
              DisplayHeight(display, screen), DefaultDepth(display, screen));
  std::printf("picture:      %dx%d, 24-bit BMP\n", width, height);
}

// One column of a figure table; "-" where no run produced a value.
inline std::string Ms(double v) {
  char text[32];
  if (std::isnan(v))
    std::snprintf(text, sizeof text, "%9s", "-");
  else
    std::snprintf(text, sizeof text, "%9.2f", v);
  return text;
}

// ---------------------------------------------------------------------------------------------
// Command line

inline bool ParseSize(const std::string& text, int& width, int& height) {
  char x = 0;
  std::istringstream in(text);
  return (in >> width >> x >> height) && x == 'x' && width >= 100 && height >= 60;
}

[[noreturn]] inline void Usage(const char* usage) {
  std::fprintf(stderr, "usage: %s\n", usage);
  std::exit(2);
}

// ---------------------------------------------------------------------------------------------
// The picture: a gradient that no window background can imitate, over a light band at the
// bottom on which the black label reads as dark pixels.

constexpr std::uint32_t BandColour = 0xE8E4C8;  // unlike the grey of a fresh Lumivel window
constexpr int BandRows = 28;

struct Picture {
  int Width = 0, Height = 0;
  std::vector<std::uint32_t> Rgb;  // top-down rows, 0xRRGGBB
  int Band = BandRows;             // rows of the light band; more in a picture enlarged for a scale
  std::uint32_t At(int x, int y) const { return Rgb[static_cast<std::size_t>(y) * Width + x]; }
};

inline Picture MakePicture(int width, int height) {
  Picture p{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t r = static_cast<std::uint32_t>(x * 255 / (width - 1));
      const std::uint32_t g = static_cast<std::uint32_t>(y * 255 / (height - 1));
      const std::uint32_t b = 128 + ((x ^ y) & 63);
      p.Rgb[static_cast<std::size_t>(y) * width + x] =
          y >= height - BandRows ? BandColour : (r << 16 | g << 8 | b);
    }
  return p;
}

// 24 bits, uncompressed, bottom-up, rows padded to four bytes, by the tests' own writer.
inline void WriteBmp(const Picture& p, const std::string& path) {
  const std::vector<std::uint8_t> file =
      testsupport::Bitmap24(p.Width, p.Height, [&p](int x, int y) { return p.At(x, y); });
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                               static_cast<std::streamsize>(file.size()));
}

// ---------------------------------------------------------------------------------------------
// The run directory: a copy of lumivel (it finds its target beside /proc/self/exe, which a
// symlink would resolve elsewhere), a target that exits at once, and the picture.
//
// Under Wine: a copy of the Windows program under its own name, a copy of the given target as
// Demo.exe (lumivel.exe looks for it beside itself), and the picture. Whatever the run started
// there (the target) is killed when the directory goes.

class RunDir {
 public:
  RunDir(const std::string& lumivel, const Picture& picture) : RunDir(picture) {
    program_ = dir_ + "/lumivel";
    CopyProgram(lumivel, program_);
    std::ofstream(dir_ + "/Demo.exe") << "#!/bin/sh\nexit 0\n";
    std::filesystem::permissions(dir_ + "/Demo.exe", std::filesystem::perms(0755));
  }
  RunDir(const std::string& windowsProgram, const std::string& windowsTarget, const Picture& picture)
      : RunDir(picture) {
    program_ = dir_ + "/" + std::filesystem::path(windowsProgram).filename().string();
    CopyProgram(windowsProgram, program_);
    CopyProgram(windowsTarget, dir_ + "/Demo.exe");
    endsItsProcesses_ = true;
  }
  ~RunDir() {
    if (endsItsProcesses_) EndItsProcesses();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  RunDir(const RunDir&) = delete;
  RunDir& operator=(const RunDir&) = delete;

  const std::string& Path() const { return dir_; }
  std::string Lumivel() const { return dir_ + "/lumivel"; }
  // The copy of the program the directory was made for.
  const std::string& Program() const { return program_; }
  std::string StatusFile() const { return dir_ + "/waiting.tmp"; }
  void RemoveStatusFile() const { unlink(StatusFile().c_str()); }
  void WriteStatusFile() const { std::ofstream(StatusFile()) << "Loading . . .\r\n"; }

  // Kills the processes started from this directory that the bench has inherited, but `spare`,
  // and waits until they are gone. Defined below, with the processes.
  void EndItsProcesses(pid_t spare = -1) const;

 private:
  explicit RunDir(const Picture& picture) {
    char name[] = "/tmp/lumivel-bench-XXXXXX";
    if (!mkdtemp(name)) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    dir_ = name;
    WriteBmp(picture, dir_ + "/LumivelBackgroundPicture.bmp");
  }

  static void CopyProgram(const std::string& from, const std::string& to) {
    namespace fs = std::filesystem;
    fs::copy_file(from, to);
    fs::permissions(to, fs::perms(0755));
  }

  std::string dir_, program_;
  bool endsItsProcesses_ = false;
};

// ---------------------------------------------------------------------------------------------
// Processes

// Lumivel double-forks its target; as subreaper the bench inherits and reaps those orphans
// instead of leaving zombies to a PID 1 that may never collect them.
inline void BecomeSubreaper() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

inline void ReapOrphans() {
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}


// A launched program, killed and reaped when it goes out of scope so no run outlives its own.
class Child {
 public:
  // The child reads the clock into a page shared across fork, so the start excludes fork's own
  // cost and is taken right before exec.
  // `environment` holds NAME=VALUE entries set in the child only (DISPLAY, for a proxy).
  Child(const std::vector<std::string>& argv, const std::string& dir, const std::vector<std::string>& environment = {}) {
    static auto* page = static_cast<volatile double*>(
        mmap(nullptr, sizeof(double), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    stamp_ = page;
    *stamp_ = NAN;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      // The bench is single-threaded, so the copied heap is safe to use until exec.
      for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
      *stamp_ = NowMs();
      execv(args[0], args.data());
      _exit(127);
    }
    if (pid_ < 0) {
      std::perror("fork");
      std::exit(1);
    }
  }
  ~Child() { Kill(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t Pid() const { return pid_; }
  // Valid once the program has done anything visible: the child wrote it before exec.
  double ExecAt() const { return *stamp_; }

  bool Exited() {
    if (reaped_) return true;
    if (waitpid(pid_, &status_, WNOHANG) != pid_) return false;
    reaped_ = true;
    return true;
  }
  // Blocks: for a child known to be ending.
  void Reap() {
    if (reaped_) return;
    while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
  }
  void Kill() {
    if (reaped_) return;
    kill(pid_, SIGKILL);
    Reap();
  }
  // Meaningful after Exited() or Reap().
  int ExitCode() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
  std::string How() const {
    if (WIFEXITED(status_)) return "exited with status " + std::to_string(WEXITSTATUS(status_));
    if (WIFSIGNALED(status_)) return std::string("killed by ") + strsignal(WTERMSIG(status_));
    return "ended";
  }

 private:
  pid_t pid_ = -1;
  volatile double* stamp_ = nullptr;
  int status_ = 0;
  bool reaped_ = false;
};

// Through syscall(): glibc 2.36's <sys/pidfd.h> lacks the C linkage that C++ callers need.
inline int PidFd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// A field of /proc/<pid>/status in its unit (kB for the Vm* lines), or -1.
inline long ProcStatusField(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, field.size() + 1, field + ":") == 0) return std::atol(line.c_str() + field.size() + 1);
  return -1;
}

struct CpuTime {
  double StatMs = NAN;   // utime + stime, in clock ticks (10 ms each) of /proc/<pid>/stat
  double SchedMs = NAN;  // nanosecond run time of /proc/<pid>/schedstat
};

inline CpuTime ReadCpuTime(pid_t pid) {
  CpuTime t;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name may hold spaces and parentheses; the fields resume after the last ')'.
  const std::size_t close = text.rfind(')');
  if (close != std::string::npos) {
    std::istringstream fields(text.substr(close + 2));
    std::string skip;
    for (int i = 3; i < 14; ++i) fields >> skip;
    double utime = 0, stime = 0;
    if (fields >> utime >> stime) t.StatMs = (utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = 0;
  if (sched >> ns) t.SchedMs = ns / 1e6;
  return t;
}

// The threads of a process, the main one first.
inline std::vector<std::string> Threads(pid_t pid) {
  std::vector<std::string> tids{std::to_string(pid)};
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error))
    if (entry.path().filename() != tids.front()) tids.push_back(entry.path().filename().string());
  return tids;
}

// ReadCpuTime with the run time of every live thread: /proc/<pid>/schedstat is the main thread's
// alone, and a Windows program may start threads of its own or have Wine's DLLs start some
// (utime+stime already counts them all).
inline CpuTime ReadThreadGroupCpuTime(pid_t pid) {
  CpuTime t = ReadCpuTime(pid);
  double ns = 0, sum = 0;
  for (const std::string& tid : Threads(pid)) {
    std::ifstream sched("/proc/" + std::to_string(pid) + "/task/" + tid + "/schedstat");
    if (sched >> ns) sum += ns;
  }
  if (!std::isnan(t.SchedMs)) t.SchedMs = sum / 1e6;
  return t;
}

// Voluntary + involuntary context switches of every live thread: the wake-ups.
inline long ThreadGroupContextSwitches(pid_t pid) {
  long sum = 0;
  for (const std::string& tid : Threads(pid)) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + tid + "/status");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        sum += std::atol(line.c_str() + line.find(':') + 1);
  }
  return sum;
}

// ---------------------------------------------------------------------------------------------
// Wine's processes

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::vector<pid_t> AllPids() {
  std::vector<pid_t> pids;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (!name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
      pids.push_back(static_cast<pid_t>(std::atol(name.c_str())));
  }
  return pids;
}

inline pid_t ParentOf(pid_t pid) {
  const std::string stat = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string state;
  long parent = -1;
  fields >> state >> parent;
  return static_cast<pid_t>(parent);
}

// Processes whose parent is the bench and whose command line holds `marker`. Wine starts a
// program's children double-forked, so the bench, as subreaper, is their parent; Wine rewrites
// their command line to the Windows one ("Z:\tmp\lumivel-bench-...\Demo.exe"), which still
// holds the run directory's name.
inline std::vector<pid_t> InheritedProcessesNaming(const std::string& marker) {
  std::vector<pid_t> found;
  for (const pid_t pid : AllPids()) {
    if (ParentOf(pid) != getpid()) continue;
    if (ReadWholeFile("/proc/" + std::to_string(pid) + "/cmdline").find(marker) != std::string::npos)
      found.push_back(pid);
  }
  return found;
}

inline void RunDir::EndItsProcesses(pid_t spare) const {
  const std::string marker = std::filesystem::path(dir_).filename().string();
  // Two empty looks in a row: a process being started (forked, not yet exec'd) shows the
  // starting program's command line, which names the directory too.
  for (int quiet = 0, tries = 0; quiet < 2 && tries < 200; ++tries) {
    std::vector<pid_t> left = InheritedProcessesNaming(marker);
    left.erase(std::remove(left.begin(), left.end(), spare), left.end());
    quiet = left.empty() ? quiet + 1 : 0;
    for (const pid_t pid : left) kill(pid, SIGKILL);
    for (const pid_t pid : left) waitpid(pid, nullptr, 0);
    if (left.empty()) SleepMs(10);
  }
  ReapOrphans();
}

// The prefix the Wine programs run in, as Wine finds it.
inline std::string WinePrefix() {
  const char* prefix = std::getenv("WINEPREFIX");
  if (prefix && *prefix) return prefix;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.wine";
}

// The wineserver of that prefix, or -1. It works in a directory named after the prefix's device
// and inode ("<tmp>/server-fe00-a76612"), which tells it from the servers of other prefixes on
// the same machine.
inline pid_t WineserverPid() {
  struct stat st;
  if (stat(WinePrefix().c_str(), &st) != 0) return -1;
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, "/server-%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  const std::size_t length = std::strlen(suffix);
  for (const pid_t pid : AllPids()) {
    if (ReadWholeFile("/proc/" + std::to_string(pid) + "/comm").rfind("wineserver", 0) != 0) continue;
    std::error_code error;
    const std::string cwd = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/cwd", error).string();
    if (!error && cwd.size() >= length && cwd.compare(cwd.size() - length, length, suffix) == 0) return pid;
  }
  return -1;
}

// Wine's processes of that prefix (services.exe, explorer.exe, the programs, the server): those
// whose environment names it and whose name is a Windows program's or the server's.
inline int WineProcessesOfPrefix() {
  const std::string entry = "WINEPREFIX=" + WinePrefix();
  int count = 0;
  for (const pid_t pid : AllPids()) {
    std::string comm = ReadWholeFile("/proc/" + std::to_string(pid) + "/comm");
    comm = comm.substr(0, comm.find('\n'));
    const bool wine =
        comm.rfind("wineserver", 0) == 0 || (comm.size() > 4 && comm.compare(comm.size() - 4, 4, ".exe") == 0);
    if (!wine) continue;
    const std::string environment = ReadWholeFile("/proc/" + std::to_string(pid) + "/environ");
    if (environment.compare(0, entry.size() + 1, entry + '\0') == 0 ||
        environment.find('\0' + entry + '\0') != std::string::npos)
      ++count;
  }
  return count;
}

// ---------------------------------------------------------------------------------------------
// The screen, as the X server holds it

// A window may vanish between two requests when its program dies: the request then simply
// returns nothing, where Xlib's default handler would end the bench.
inline int IgnoreXError(Display*, XErrorEvent*) { return 0; }

struct Rect {
  int X = 0, Y = 0, Width = 0, Height = 0;
};

// The label's band in window coordinates: rows height-20 .. height-7, x 8 .. 79; on a display at
// an integer `scale`, where the label's place and its text grow with it, all of it times the scale.
inline Rect LabelBand(const Picture& p, int right = 80, int scale = 1) {
  return {8 * scale, p.Height - 20 * scale, (right - 8) * scale, 14 * scale};
}

// Luminance below this is text: the light band and the gradient never go that dark there.
constexpr unsigned DarkBelow = 96;
// Enough dark pixels that a glyph, not a stray dot, was drawn.
constexpr int MinDarkPixels = 20;

inline bool IsDark(std::uint32_t c) {
  return ((c >> 16 & 0xFF) * 299 + (c >> 8 & 0xFF) * 587 + (c & 0xFF) * 114) / 1000 < DarkBelow;
}

inline int CountDark(const std::vector<std::uint32_t>& pixels) {
  return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), IsDark));
}

// Text on the picture's band, not text-like dots on whatever was there before the picture.
inline bool LabelDrawn(const std::vector<std::uint32_t>& band) {
  const auto onBand = std::count(band.begin(), band.end(), BandColour);
  return !band.empty() && onBand * 4 >= static_cast<long>(band.size()) && CountDark(band) >= MinDarkPixels;
}

class ScreenWatch {
 public:
  ScreenWatch() {
    display_ = XOpenDisplay(nullptr);
    if (!display_) {
      std::fprintf(stderr, "cannot open display \"%s\"\n", XDisplayName(nullptr));
      std::exit(1);
    }
    XSetErrorHandler(IgnoreXError);
    // Programs launched from here must not hold the bench's connection open.
    fcntl(ConnectionNumber(display_), F_SETFD, FD_CLOEXEC);
    root_ = DefaultRootWindow(display_);
    pidAtom_ = XInternAtom(display_, "_NET_WM_PID", False);
    XSelectInput(display_, root_, SubstructureNotifyMask);
    const Visual* v = DefaultVisual(display_, DefaultScreen(display_));
    if (v->red_mask != 0xFF0000 || v->green_mask != 0xFF00 || v->blue_mask != 0xFF) {
      std::fprintf(stderr, "needs a 24-bit TrueColor screen (scripts/virtual-display WxHx24)\n");
      std::exit(1);
    }
    XSync(display_, False);
  }
  ~ScreenWatch() { XCloseDisplay(display_); }
  ScreenWatch(const ScreenWatch&) = delete;
  ScreenWatch& operator=(const ScreenWatch&) = delete;

  Display* Get() const { return display_; }
  int Width() const { return DisplayWidth(display_, DefaultScreen(display_)); }
  int Height() const { return DisplayHeight(display_, DefaultScreen(display_)); }

  // Forgets the notifications of earlier runs, so the next map seen is the new program's.
  void Drain() { XSync(display_, True); }

  struct Mapped {
    Window Client = None;  // the program's own window, whose pixels are read
    Window Frame = None;   // what was mapped on the root: a window manager's frame, or Client
    Rect Area;             // of Client, on the root window
    double At = NAN;
  };

  // The next top-level window mapped, or none when `child` ends or `deadline` passes. Given an
  // `owner`, only a window whose _NET_WM_PID names it counts, found on the top level or, under a
  // reparenting window manager, one level down inside the frame that was mapped: Wine's programs
  // are managed, and other processes of Wine's may map windows meanwhile.
  std::optional<Mapped> WaitForMap(Child& child, double deadline, std::string& why, pid_t owner = 0) {
    for (;;) {
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type != MapNotify || event.xmap.event != root_) continue;
        Mapped m{event.xmap.window, event.xmap.window, {}, NowMs()};
        if (owner > 0 && (m.Client = OwnedWindow(m.Frame, owner)) == None) continue;
        XWindowAttributes a;
        if (!XGetWindowAttributes(display_, m.Client, &a)) continue;  // already gone
        int x = a.x, y = a.y;
        Window ignored;
        if (m.Client != m.Frame && !XTranslateCoordinates(display_, m.Client, root_, 0, 0, &x, &y, &ignored)) continue;
        m.Area = {x, y, a.width, a.height};
        return m;
      }
      if (child.Exited()) {
        why = "no window: the program " + child.How();
        return std::nullopt;
      }
      if (NowMs() > deadline) {
        why = "no window mapped in time";
        return std::nullopt;
      }
      pollfd fd{ConnectionNumber(display_), POLLIN, 0};
      poll(&fd, 1, 1);
    }
  }

  // A killed program's windows go when the server notices the closed connection; waiting for that
  // keeps them from covering the next program's window.
  void WaitForDestroy(Window window, double deadline) {
    while (NowMs() < deadline) {
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == DestroyNotify && event.xdestroywindow.window == window) return;
      }
      pollfd fd{ConnectionNumber(display_), POLLIN, 0};
      poll(&fd, 1, 1);
    }
  }

  // A rectangle of `window` as 0xRRGGBB pixels, row by row; empty when the server refused.
  std::vector<std::uint32_t> Grab(Window window, const Rect& r) {
    XImage* image = XGetImage(display_, window, r.X, r.Y, static_cast<unsigned>(r.Width),
                              static_cast<unsigned>(r.Height), AllPlanes, ZPixmap);
    std::vector<std::uint32_t> pixels;
    if (!image) return pixels;
    pixels.reserve(static_cast<std::size_t>(r.Width) * r.Height);
    for (int y = 0; y < r.Height; ++y)
      for (int x = 0; x < r.Width; ++x) pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
  }

 private:
  // `top` itself or one of its children, whichever has _NET_WM_PID `owner`; None when neither.
  Window OwnedWindow(Window top, pid_t owner) {
    if (PidOf(top) == owner) return top;
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window found = None;
    if (XQueryTree(display_, top, &root, &parent, &children, &count))
      for (unsigned i = 0; i < count && found == None; ++i)
        if (PidOf(children[i]) == owner) found = children[i];
    if (children) XFree(children);
    return found;
  }

  long PidOf(Window window) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display_, window, pidAtom_, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data && format == 32 && items == 1)
      pid = *reinterpret_cast<long*>(data);  // format 32 comes as longs
    if (data) XFree(data);
    return pid;
  }

  Display* display_ = nullptr;
  Window root_ = None;
  Atom pidAtom_ = None;
};

// Whether the window shows the picture's pixels exactly in `r` (picture coordinates).
inline bool PatchShown(ScreenWatch& screen, Window window, const Picture& p, const Rect& r) {
  const std::vector<std::uint32_t> got = screen.Grab(window, r);
  if (got.empty()) return false;
  for (int y = 0; y < r.Height; ++y)
    for (int x = 0; x < r.Width; ++x)
      if (got[static_cast<std::size_t>(y) * r.Width + x] != p.At(r.X + x, r.Y + y)) return false;
  return true;
}

// Two small patches, far apart, must match the picture exactly: a few XGetImage requests of a
// few hundred pixels each keep the single-threaded server free for the program being measured.
inline bool PictureShown(ScreenWatch& screen, Window window, const Picture& p) {
  return PatchShown(screen, window, p, {4, 4, 16, 16}) &&
         PatchShown(screen, window, p, {p.Width / 2 - 8, p.Height / 2 - 8, 16, 16});
}

// The picture's last rows, above the light band: where a picture sent from the top ends.
inline bool PictureComplete(ScreenWatch& screen, Window window, const Picture& p) {
  return PatchShown(screen, window, p, {p.Width - 20, p.Height - p.Band - 20, 16, 16});
}

struct Shown {
  bool Ok = false;
  Window Client = None, Frame = None;
  double MappedAt = NAN, PictureAt = NAN, LabelAt = NAN;  // absolute, NowMs()
  double CompleteAt = NAN;                                 // the last rows too
  std::string Why;                                         // when not ok
};

// How often the screen is sampled while waiting for the picture and the label.
constexpr double PollMs = 0.25;

// Waits for `child`'s window to be mapped and then to show the picture and the label together,
// and the picture's last rows; with `owner`, for the window of that process (see WaitForMap).
// `labelScale` is the scale the program places its label at (see LabelBand).
inline Shown WaitUntilShown(ScreenWatch& screen, Child& child, const Picture& p, double timeoutMs = 10000,
                            pid_t owner = 0, int labelScale = 1) {
  Shown s;
  const double deadline = NowMs() + timeoutMs;
  const auto mapped = screen.WaitForMap(child, deadline, s.Why, owner);
  if (!mapped) return s;
  s.Client = mapped->Client;
  s.Frame = mapped->Frame;
  s.MappedAt = mapped->At;
  const Rect& a = mapped->Area;
  if (a.Width != p.Width || a.Height != p.Height) {
    s.Why = "a window of " + std::to_string(a.Width) + "x" + std::to_string(a.Height) +
            " was mapped, not one of the picture's size";
    return s;
  }
  // XGetImage of a window needs the rectangle on screen.
  if (a.X < 0 || a.Y < 0 || a.X + a.Width > screen.Width() || a.Y + a.Height > screen.Height()) {
    s.Why = "the window does not fit on the screen: start the server with a bigger one (scripts/virtual-display WxHx24)";
    return s;
  }
  const Rect band = LabelBand(p, 80, labelScale);
  while (NowMs() < deadline) {
    if (std::isnan(s.PictureAt) && PictureShown(screen, s.Client, p)) s.PictureAt = NowMs();
    if (!std::isnan(s.PictureAt) && std::isnan(s.LabelAt) && LabelDrawn(screen.Grab(s.Client, band)))
      s.LabelAt = NowMs();
    if (!std::isnan(s.PictureAt) && std::isnan(s.CompleteAt) && PictureComplete(screen, s.Client, p))
      s.CompleteAt = NowMs();
    if (!std::isnan(s.LabelAt) && !std::isnan(s.CompleteAt)) {
      s.Ok = true;
      return s;
    }
    if (child.Exited()) {
      s.Why = "the program " + child.How() + " before the label showed";
      return s;
    }
    SleepMs(PollMs);
  }
  s.Why = std::isnan(s.PictureAt)  ? "the picture never showed"
           : std::isnan(s.LabelAt) ? "the label never showed"
                                   : "the picture's last rows never showed";
  return s;
}

// ---------------------------------------------------------------------------------------------
// A delaying proxy in front of the X server (bench_xdelay, beside the running bench program)

// The display number of $DISPLAY (":1", ":1.0", "unix:1"), or -1 for one not on this machine.
inline int LocalDisplayNumber() {
  const char* name = std::getenv("DISPLAY");
  if (!name) return -1;
  const std::string text = name;
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos) return -1;
  const std::string host = text.substr(0, colon);
  if (!host.empty() && host != "unix") return -1;
  return std::atoi(text.c_str() + colon + 1);
}

// bench_xdelay in its own process, listening as a display number no one else uses, each chunk
// held `delayUs` each way; with a log, it records every chunk (see bench/xdelay.cpp).
class DelayProxy {
 public:
  DelayProxy(long delayUs, const std::string& log = {}) : delayUs_(delayUs), log_(log) {
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/bench_xdelay";
    const int server = LocalDisplayNumber();
    if (server < 0) {
      std::fprintf(stderr, "--delay-us needs DISPLAY to name a server on this machine\n");
      std::exit(1);
    }
    // High numbers, away from the ones servers pick; the proxy itself refuses one in use.
    for (int number = 700 + getpid() % 200; number < 1100 && pid_ < 0; ++number) {
      if (access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0 ||
          access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) == 0)
        continue;
      int out[2];
      if (pipe2(out, O_CLOEXEC) != 0) break;
      const pid_t pid = fork();
      if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // a bench that dies leaves no proxy behind
        dup2(out[1], 1);
        std::vector<std::string> argv{program, std::to_string(number), std::to_string(server), std::to_string(delayUs)};
        if (!log.empty()) argv.push_back(log);
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
      }
      close(out[1]);
      char ready[16] = {};
      const ssize_t got = read(out[0], ready, sizeof ready - 1);
      close(out[0]);
      if (got > 0 && std::strncmp(ready, "ready", 5) == 0) {
        pid_ = pid;
        number_ = number;
        break;
      }
      int status = 0;
      waitpid(pid, &status, 0);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 3) {
        std::fprintf(stderr, "%s did not start\n", program.c_str());
        std::exit(1);
      }
    }
    if (pid_ < 0) {
      std::fprintf(stderr, "no free display number for the delaying proxy\n");
      std::exit(1);
    }
  }
  ~DelayProxy() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  DelayProxy(const DelayProxy&) = delete;
  DelayProxy& operator=(const DelayProxy&) = delete;

  // What a program run through the proxy is given.
  std::string DisplayEntry() const { return "DISPLAY=:" + std::to_string(number_); }
  long DelayUs() const { return delayUs_; }
  const std::string& Log() const { return log_; }

 private:
  long delayUs_;
  std::string log_;
  pid_t pid_ = -1;
  int number_ = -1;
};

}  // namespace bench
