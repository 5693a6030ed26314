// Shared by the bench programs: the test picture, the run directory, launching and reaping,
// watching the X server from outside the measured process, and printing the figures.
// Everything is measured against CLOCK_MONOTONIC, in milliseconds.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/pidfd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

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
  std::size_t n = 0;
  double median = NAN, p95 = NAN, min = NAN, max = NAN;
};

// p95 by nearest rank, so with few samples it is an observed value rather than an interpolation.
inline Summary Summarize(std::vector<double> values) {
  Summary s;
  s.n = values.size();
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  s.p95 = values[static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(n))) - 1];
  s.min = values.front();
  s.max = values.back();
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

constexpr std::uint32_t kBandColour = 0xE8E4C8;  // unlike the grey of a fresh Lumivel window
constexpr int kBandRows = 28;

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;  // top-down rows, 0xRRGGBB
  std::uint32_t At(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
};

inline Picture MakePicture(int width, int height) {
  Picture p{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t r = static_cast<std::uint32_t>(x * 255 / (width - 1));
      const std::uint32_t g = static_cast<std::uint32_t>(y * 255 / (height - 1));
      const std::uint32_t b = 128 + ((x ^ y) & 63);
      p.rgb[static_cast<std::size_t>(y) * width + x] =
          y >= height - kBandRows ? kBandColour : (r << 16 | g << 8 | b);
    }
  return p;
}

// 24 bits, uncompressed, bottom-up, rows padded to four bytes.
inline void WriteBmp(const Picture& p, const std::string& path) {
  const std::uint32_t stride = (static_cast<std::uint32_t>(p.width) * 3 + 3) & ~3u;
  const std::uint32_t dataSize = stride * static_cast<std::uint32_t>(p.height);
  std::vector<unsigned char> file(54 + dataSize, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<std::uint32_t>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(p.width));
  put32(22, static_cast<std::uint32_t>(p.height));
  file[26] = 1;   // planes
  file[28] = 24;  // bits per pixel
  put32(34, dataSize);
  put32(38, 2835);  // 72 dpi
  put32(42, 2835);
  for (int y = 0; y < p.height; ++y) {
    unsigned char* row = &file[54 + stride * static_cast<std::uint32_t>(p.height - 1 - y)];
    for (int x = 0; x < p.width; ++x) {
      const std::uint32_t c = p.At(x, y);
      row[3 * x] = static_cast<unsigned char>(c);
      row[3 * x + 1] = static_cast<unsigned char>(c >> 8);
      row[3 * x + 2] = static_cast<unsigned char>(c >> 16);
    }
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                               static_cast<std::streamsize>(file.size()));
}

// ---------------------------------------------------------------------------------------------
// The run directory: a copy of lumivel (it finds its target beside /proc/self/exe, which a
// symlink would resolve elsewhere), a target that exits at once, and the picture.

class RunDir {
 public:
  RunDir(const std::string& lumivel, const Picture& picture) {
    char name[] = "/tmp/lumivel-bench-XXXXXX";
    if (!mkdtemp(name)) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    dir_ = name;
    namespace fs = std::filesystem;
    fs::copy_file(lumivel, dir_ + "/lumivel");
    fs::permissions(dir_ + "/lumivel", fs::perms(0755));
    std::ofstream(dir_ + "/Demo.exe") << "#!/bin/sh\nexit 0\n";
    fs::permissions(dir_ + "/Demo.exe", fs::perms(0755));
    WriteBmp(picture, dir_ + "/LumivelBackgroundPicture.bmp");
  }
  ~RunDir() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  RunDir(const RunDir&) = delete;
  RunDir& operator=(const RunDir&) = delete;

  const std::string& Path() const { return dir_; }
  std::string Lumivel() const { return dir_ + "/lumivel"; }
  std::string StatusFile() const { return dir_ + "/waiting.tmp"; }
  void RemoveStatusFile() const { unlink(StatusFile().c_str()); }

 private:
  std::string dir_;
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

