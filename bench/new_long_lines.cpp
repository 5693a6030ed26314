// What a new status line of 64 KiB costs the splash when each holds characters of many scripts
// that no line before held: the run time (schedstat, every thread) from the rename until the
// splash is idle again, per line, beside a short line's. Every character not yet seen may send
// the label to fontconfig's fallbacks; a label measures and draws only what its window shows, so
// a long line should cost about what a window's width of it does.
//
// usage: bench_new_long_lines LUMIVEL [--lines N]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

using namespace bench;

constexpr std::size_t LineBytes = 64 * 1024;
// The splash is idle again once a look this long sees no more run time than its ticks take.
constexpr double QuietMs = 400;
constexpr double QuietRunMs = 2;

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Characters of many scripts, taken in turn from each so that a line mixes them, each one
// appearing in only one line: Latin, Greek, Cyrillic, Hebrew, Arabic, Devanagari, Thai, Hangul,
// CJK and its extension B.
class Characters {
 public:
  std::string Line(std::size_t bytes) {
    std::string line;
    while (line.size() + 4 < bytes) {
      Range& r = ranges_[next_++ % ranges_.size()];
      AppendUtf8(line, r.First + r.Used++ % (r.Last - r.First + 1));
      if (line.size() % 97 == 0) line += ' ';
    }
    return line;
  }

 private:
  struct Range {
    char32_t First, Last;
    char32_t Used = 0;
  };
  std::vector<Range> ranges_ = {{0x00C0, 0x024F}, {0x0391, 0x03C9}, {0x0410, 0x044F}, {0x05D0, 0x05EA},
                                {0x0627, 0x064A}, {0x0905, 0x0939}, {0x0E01, 0x0E2E}, {0xAC00, 0xD7A3},
                                {0x4E00, 0x9FFF}, {0x20000, 0x2A6DF}};
  std::size_t next_ = 0;
};

void ReplaceStatus(const RunDir& dir, const std::string& line) {
  const std::string draft = dir.StatusFile() + ".new";
  std::ofstream(draft, std::ios::binary | std::ios::trunc) << line << "\r\n";
  if (std::rename(draft.c_str(), dir.StatusFile().c_str()) != 0) {
    std::perror("rename");
    std::exit(1);
  }
}

double RunMs(pid_t pid) { return ReadThreadGroupCpuTime(pid).SchedMs; }

// Run time from now until the splash is quiet again, the quiet look itself left out.
double CostOf(Child& child, const RunDir& dir, const std::string& line) {
  const double before = RunMs(child.Pid());
  ReplaceStatus(dir, line);
  double last = before;
  for (;;) {
    SleepMs(QuietMs);
    const double now = RunMs(child.Pid());
    if (now - last < QuietRunMs || child.Exited()) return now - before;
    last = now;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage = "bench_new_long_lines LUMIVEL [--lines N]";
  std::string lumivel;
  int lines = 20;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--lines" && i + 1 < argc)
      lines = std::atoi(argv[++i]);
    else if (arg.rfind("--", 0) == 0 || !lumivel.empty())
      Usage(usage);
    else
      lumivel = arg;
  }
  if (lumivel.empty() || lines <= 0) Usage(usage);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "no X server: set DISPLAY\n");
    return 1;
  }
  BecomeSubreaper();
  const Picture picture = MakePicture(400, 300);
  PrintHeader("run time of a new 64 KiB status line of characters not seen before", display, picture.Width,
              picture.Height);
  const RunDir dir(lumivel, picture);
  dir.RemoveStatusFile();
  Child child({dir.Lumivel()}, dir.Path());
  for (double until = NowMs() + 10000; access(dir.StatusFile().c_str(), F_OK) != 0; SleepMs(5)) {
    if (NowMs() > until || child.Exited()) {
      std::fprintf(stderr, "the splash never wrote its status file\n");
      return 1;
    }
  }
  CostOf(child, dir, "Loading . . .");  // start-up's tail and the first font's opening
  std::vector<double> shortLines, longLines;
  Characters characters;
  for (int i = 0; i < lines && !child.Exited(); ++i) {
    shortLines.push_back(CostOf(child, dir, "Step " + std::to_string(i)));
    longLines.push_back(CostOf(child, dir, characters.Line(LineBytes)));
  }
  const bool alive = !child.Exited();
  child.Kill();
  ReapOrphans();
  if (!alive) {
    std::fprintf(stderr, "the splash %s while the lines came\n", child.How().c_str());
    return 1;
  }
  std::printf("| new status line | n | median run time | p95 | max |\n");
  std::printf("|---|---|---|---|---|\n");
  const auto row = [](const char* name, const std::vector<double>& values) {
    const Summary s = Summarize(values);
    std::printf("| %s | %zu | %s | %s | %s |\n", name, s.N, Ms(s.Median).c_str(), Ms(s.P95).c_str(),
                Ms(s.Max).c_str());
  };
  row("short (\"Step N\")", shortLines);
  row("64 KiB, new characters of ten scripts", longLines);
  XCloseDisplay(display);
  return 0;
}
