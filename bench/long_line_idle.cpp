// CPU used while waiting on a status file whose first line is 100 MiB without a line feed,
// beside the same splash waiting on a short line, in one run: one process, the short line first,
// then the long one renamed over it, each left unchanged for the same span. The long line costs
// a tick only the first 64 KiB that a label can use; this shows that it costs no more.
//
// usage: bench_long_line_idle LUMIVEL [--seconds S]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench_support.h"

namespace {

using namespace bench;

// Lets the tail of start-up, and the first tick on a new line, pass before counting.
constexpr double SettleMs = 1000;

struct Phase {
  const char* Name;
  double CpuMs = 0;      // utime + stime over the span
  double SchedMs = 0;    // run time over the span
  double Seconds = 0;
  long RssKb = 0;
};

// Puts `size` bytes of `fill` (no line feed) in the place of the status file in one step.
void ReplaceStatus(const RunDir& dir, std::size_t size, char fill) {
  const std::string draft = dir.StatusFile() + ".new";
  {
    std::ofstream out(draft, std::ios::binary | std::ios::trunc);
    const std::string block(1 << 20, fill);
    for (std::size_t left = size; left > 0;) {
      const std::size_t n = left < block.size() ? left : block.size();
      out.write(block.data(), static_cast<std::streamsize>(n));
      left -= n;
    }
  }
  if (std::rename(draft.c_str(), dir.StatusFile().c_str()) != 0) {
    std::perror("rename");
    std::exit(1);
  }
}

void Measure(Child& child, double seconds, Phase& phase) {
  SleepMs(SettleMs);
  const CpuTime begin = ReadCpuTime(child.Pid());
  const double from = NowMs();
  SleepMs(seconds * 1000);
  const CpuTime end = ReadCpuTime(child.Pid());
  phase.Seconds = (NowMs() - from) / 1000;
  phase.CpuMs = end.StatMs - begin.StatMs;
  phase.SchedMs = end.SchedMs - begin.SchedMs;
  phase.RssKb = ProcStatusField(child.Pid(), "VmRSS");
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage = "bench_long_line_idle LUMIVEL [--seconds S]";
  std::string lumivel;
  double seconds = 10;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc)
      seconds = std::atof(argv[++i]);
    else if (arg.rfind("--", 0) == 0 || !lumivel.empty())
      Usage(usage);
    else
      lumivel = arg;
  }
  if (lumivel.empty()) Usage(usage);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "no X server: set DISPLAY\n");
    return 1;
  }
  BecomeSubreaper();
  const Picture picture = MakePicture(400, 300);
  PrintHeader("idle CPU, a 100 MiB first line without a line feed beside a short one", display, picture.Width,
              picture.Height);
  const RunDir dir(lumivel, picture);
  dir.RemoveStatusFile();
  Child child({dir.Lumivel()}, dir.Path());
  // The splash writes its first status once its window is being set up.
  for (double until = NowMs() + 10000; access(dir.StatusFile().c_str(), F_OK) != 0; SleepMs(5)) {
    if (NowMs() > until || child.Exited()) {
      std::fprintf(stderr, "the splash never wrote its status file\n");
      return 1;
    }
  }
  Phase shortLine{"short line (13 bytes)"}, longLine{"100 MiB line, no line feed"};
  ReplaceStatus(dir, 13, 'W');
  Measure(child, seconds, shortLine);
  ReplaceStatus(dir, std::size_t{100} << 20, 'W');
  Measure(child, seconds, longLine);
  const bool alive = !child.Exited();
  child.Kill();
  ReapOrphans();
  if (!alive) {
    std::fprintf(stderr, "the splash %s while waiting\n", child.How().c_str());
    return 1;
  }
  std::printf("| status file | CPU ms/s (utime+stime) | run time ms/s (schedstat) | VmRSS after |\n");
  std::printf("|---|---|---|---|\n");
  for (const Phase* p : {&shortLine, &longLine})
    std::printf("| %s | %.2f | %.2f | %.1f MiB |\n", p->Name, p->CpuMs / p->Seconds, p->SchedMs / p->Seconds,
                static_cast<double>(p->RssKb) / 1024);
  std::printf("ratio long / short, run time: %.2f\n", longLine.SchedMs / shortLine.SchedMs);
  XCloseDisplay(display);
  return 0;
}
