// CPU used while waiting: Lumivel with a target that has exited, left alone with its status file,
// against the baseline running the same 100 ms tick (`BASELINE --poll`). One after the other,
// so neither one's wake-ups disturb the other's figures.
//
// usage: bench_idle_cpu LUMIVEL BASELINE [--seconds S]
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

using namespace bench;

// Lets the tail of start-up (the first ticks, a late paint) pass before counting.
constexpr double kSettleMs = 1000;

struct Idle {
  std::string name;
  std::vector<std::string> argv;
  bool writesStatusFile;  // lumivel writes the first status itself; the baseline needs one given
  CpuTime begin{}, end{};
  long switchesBegin = 0, switchesEnd = 0, rssKb = 0;
  double seconds = 0;
  std::string failure{};
};

long ContextSwitches(pid_t pid) {
  return ProcStatusField(pid, "voluntary_ctxt_switches") + ProcStatusField(pid, "nonvoluntary_ctxt_switches");
}

void Measure(ScreenWatch& screen, const RunDir& dir, const Picture& picture, double seconds, Idle& idle) {
  dir.RemoveStatusFile();
  if (!idle.writesStatusFile) std::ofstream(dir.StatusFile()) << "Loading . . .\r\n";
  screen.Drain();
  Child child(idle.argv, dir.Path());
  const Shown shown = WaitUntilShown(screen, child, picture);
  if (!shown.ok) {
    idle.failure = shown.why;
    return;
  }
  SleepMs(kSettleMs);
  idle.begin = ReadCpuTime(child.Pid());
  idle.switchesBegin = ContextSwitches(child.Pid());
  const double from = NowMs();
  SleepMs(seconds * 1000);
  idle.end = ReadCpuTime(child.Pid());
  idle.switchesEnd = ContextSwitches(child.Pid());
  idle.seconds = (NowMs() - from) / 1000;
  idle.rssKb = ProcStatusField(child.Pid(), "VmRSS");
  if (child.Exited()) idle.failure = "the program " + child.How() + " while waiting";
  child.Kill();
  ReapOrphans();
  screen.WaitForDestroy(shown.window, NowMs() + 2000);
  dir.RemoveStatusFile();
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage = "bench_idle_cpu LUMIVEL BASELINE [--seconds S]";
  std::vector<std::string> paths;
  double seconds = 20;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc)
      seconds = std::atof(argv[++i]);
    else if (arg.rfind("--", 0) == 0)
      Usage(usage);
    else
      paths.push_back(arg);
  }
  if (paths.size() != 2 || seconds <= 0) Usage(usage);

  BecomeSubreaper();
  ScreenWatch screen;
  const Picture picture = MakePicture(400, 300);
  const RunDir dir(paths[0], picture);
  Idle programs[2] = {{"lumivel", {dir.Lumivel()}, true},
                      {"baseline --poll", {std::filesystem::absolute(paths[1]).string(), "--poll"}, false}};

  PrintHeader("idle CPU while waiting on waiting.tmp (100 ms tick, target already exited)", screen.Get(),
              picture.width, picture.height);
  std::printf("window:       %.0f s per program, from %.0f s after the label showed; one after the other\n", seconds,
              kSettleMs / 1000);
  std::fflush(stdout);

  for (Idle& idle : programs) Measure(screen, dir, picture, seconds, idle);

  std::printf("\n  %-44s %12s %16s\n", "", "lumivel", "baseline --poll");
  auto row = [&](const char* what, auto value, const char* format) {
    char a[32], b[32];
    std::snprintf(a, sizeof a, format, value(programs[0]));
    std::snprintf(b, sizeof b, format, value(programs[1]));
    std::printf("  %-44s %12s %16s\n", what, a, b);
  };
  row("CPU ms per s, utime+stime (10 ms ticks)",
      [](const Idle& i) { return (i.end.statMs - i.begin.statMs) / i.seconds; }, "%.2f");
  row("CPU ms per s, schedstat (ns run time)",
      [](const Idle& i) { return (i.end.schedMs - i.begin.schedMs) / i.seconds; }, "%.3f");
  row("context switches per s (wake-ups)",
      [](const Idle& i) { return static_cast<double>(i.switchesEnd - i.switchesBegin) / i.seconds; }, "%.1f");
  row("resident memory at the end (VmRSS, kB)", [](const Idle& i) { return i.rssKb; }, "%ld");
  for (const Idle& idle : programs)
    if (!idle.failure.empty()) std::printf("  failed (%s): %s\n", idle.name.c_str(), idle.failure.c_str());
  return 0;
}
