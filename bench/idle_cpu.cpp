// CPU used while waiting: Lumivel with a target that has exited, left alone with its status file,
// against the baseline running the same 100 ms tick (`BASELINE --poll`). One after the other,
// so neither one's wake-ups disturb the other's figures.
//
// With --wine, the same for LOADER lumivel.exe against LOADER bench_minimal_splash_win32.exe
// (which always ticks), TARGET as Demo.exe, killed once the label shows. A Windows program's
// file and timer calls are partly served by wineserver, so its CPU over the same window is
// counted too, and over a third window with neither program running: what the server spends
// on its own (explorer.exe, services) without any splash.
//
// usage: bench_idle_cpu LUMIVEL BASELINE [--seconds S]
//        bench_idle_cpu --wine LOADER --target TARGET.exe LUMIVEL.exe BASELINE.exe [--seconds S]
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

using namespace bench;

// Lets the tail of start-up (the first ticks, a late paint) pass before counting.
constexpr double kSettleMs = 1000;

struct Wine {
  std::string loader, target;
  pid_t server = -1;
};

struct Counters {
  CpuTime begin{}, end{};
  long switchesBegin = 0, switchesEnd = 0;
};

struct Idle {
  std::string name;
  std::string path;        // absolute; empty for the window with no program at all
  bool writesStatusFile;   // lumivel writes the first status itself; the baseline needs one given
  std::vector<std::string> arguments{};
  Counters own{}, server{};
  long rssKb = 0;
  double seconds = 0;
  std::string failure{};
};

long ContextSwitches(pid_t pid) {
  return ProcStatusField(pid, "voluntary_ctxt_switches") + ProcStatusField(pid, "nonvoluntary_ctxt_switches");
}

void Measure(ScreenWatch& screen, const RunDir* shared, const Wine* wine, const Picture& picture, double seconds,
             Idle& idle) {
  if (idle.path.empty()) {
    // Nothing running: only the server's own background.
    const double from = NowMs();
    idle.server.begin = ReadCpuTime(wine->server);
    idle.server.switchesBegin = ContextSwitches(wine->server);
    SleepMs(seconds * 1000);
    idle.server.end = ReadCpuTime(wine->server);
    idle.server.switchesEnd = ContextSwitches(wine->server);
    idle.seconds = (NowMs() - from) / 1000;
    return;
  }
  std::optional<RunDir> own;
  if (wine) own.emplace(idle.path, wine->target, picture);
  const RunDir& dir = wine ? *own : *shared;
  dir.RemoveStatusFile();
  if (!idle.writesStatusFile) dir.WriteStatusFile();
  std::vector<std::string> argv;
  if (wine)
    argv = {wine->loader, dir.Program()};
  else
    argv = {idle.writesStatusFile ? dir.Lumivel() : idle.path};
  argv.insert(argv.end(), idle.arguments.begin(), idle.arguments.end());

  screen.Drain();
  Child child(argv, dir.Path());
  const Shown shown = WaitUntilShown(screen, child, picture, wine ? 30000 : 10000, wine ? child.Pid() : 0);
  if (!shown.ok) {
    idle.failure = shown.why;
    return;
  }
  // The native target has exited by now; under Wine the idle one is ended here, so that the
  // server's figure has nothing of it.
  if (wine) dir.EndItsProcesses(child.Pid());
  SleepMs(kSettleMs);
  // All threads under Wine, where a Windows program may run more than its main thread.
  auto cpu = [wine](pid_t pid) { return wine ? ReadThreadGroupCpuTime(pid) : ReadCpuTime(pid); };
  auto switches = [wine](pid_t pid) { return wine ? ThreadGroupContextSwitches(pid) : ContextSwitches(pid); };
  const pid_t server = wine ? wine->server : -1;
  idle.own.begin = cpu(child.Pid());
  idle.own.switchesBegin = switches(child.Pid());
  if (server > 0) {
    idle.server.begin = ReadCpuTime(server);
    idle.server.switchesBegin = ContextSwitches(server);
  }
  const double from = NowMs();
  SleepMs(seconds * 1000);
  idle.own.end = cpu(child.Pid());
  idle.own.switchesEnd = switches(child.Pid());
  if (server > 0) {
    idle.server.end = ReadCpuTime(server);
    idle.server.switchesEnd = ContextSwitches(server);
  }
  idle.seconds = (NowMs() - from) / 1000;
  idle.rssKb = ProcStatusField(child.Pid(), "VmRSS");
  if (child.Exited()) idle.failure = "the program " + child.How() + " while waiting";
  child.Kill();
  ReapOrphans();
  screen.WaitForDestroy(shown.frame, NowMs() + 2000);
  dir.RemoveStatusFile();
}

double StatPerSecond(const Counters& u, double seconds) { return (u.end.statMs - u.begin.statMs) / seconds; }
double SchedPerSecond(const Counters& u, double seconds) { return (u.end.schedMs - u.begin.schedMs) / seconds; }
double SwitchesPerSecond(const Counters& u, double seconds) {
  return static_cast<double>(u.switchesEnd - u.switchesBegin) / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage =
      "bench_idle_cpu LUMIVEL BASELINE [--seconds S]\n"
      "       bench_idle_cpu --wine LOADER --target TARGET.exe LUMIVEL.exe BASELINE.exe [--seconds S]";
  std::vector<std::string> paths;
  double seconds = 20;
  std::optional<Wine> wine;
  std::string target;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc)
      seconds = std::atof(argv[++i]);
    else if (arg == "--wine" && i + 1 < argc)
      wine = Wine{argv[++i], {}};
    else if (arg == "--target" && i + 1 < argc)
      target = argv[++i];
    else if (arg.rfind("--", 0) == 0)
      Usage(usage);
    else
      paths.push_back(arg);
  }
  if (paths.size() != 2 || seconds <= 0 || wine.has_value() == target.empty()) Usage(usage);
  if (wine) {
    wine->target = std::filesystem::absolute(target).string();
    wine->server = WineserverPid();
  }

  BecomeSubreaper();
  ScreenWatch screen;
  const Picture picture = MakePicture(400, 300);
  std::optional<RunDir> shared;
  if (!wine) shared.emplace(paths[0], picture);
  std::vector<Idle> programs;
  if (wine) {
    programs = {{"lumivel.exe", std::filesystem::absolute(paths[0]).string(), true},
                {"baseline.exe", std::filesystem::absolute(paths[1]).string(), false}};
    if (wine->server > 0) programs.push_back({"neither", "", false});
  } else {
    programs = {{"lumivel", std::filesystem::absolute(paths[0]).string(), true},
                {"baseline --poll", std::filesystem::absolute(paths[1]).string(), false, {"--poll"}}};
  }

  if (wine) {
    PrintHeader("idle CPU under Wine while waiting on waiting.tmp (100 ms tick, target ended)", screen.Get(),
                picture.width, picture.height);
    std::printf("loader:       %s   prefix: %s\n", wine->loader.c_str(), WinePrefix().c_str());
    if (wine->server > 0)
      std::printf("wineserver:   pid %d, counted over the same windows\n", static_cast<int>(wine->server));
    else
      std::printf("wineserver:   none found for the prefix: its CPU is not counted\n");
  } else {
    PrintHeader("idle CPU while waiting on waiting.tmp (100 ms tick, target already exited)", screen.Get(),
                picture.width, picture.height);
  }
  std::printf("window:       %.0f s per program, from %.0f s after the label showed; one after the other\n", seconds,
              kSettleMs / 1000);
  std::fflush(stdout);

  const RunDir* s = shared ? &*shared : nullptr;
  for (Idle& idle : programs) Measure(screen, s, wine ? &*wine : nullptr, picture, seconds, idle);

  std::printf("\n  %-50s", "");
  for (const Idle& idle : programs) std::printf(" %16s", idle.name.c_str());
  std::printf("\n");
  // One row: a figure for each column, "-" where it has no meaning (no program in the window).
  auto row = [&](const char* what, auto value, const char* format, bool ofProgram) {
    std::printf("  %-50s", what);
    for (const Idle& idle : programs) {
      char text[32] = "-";
      if (!ofProgram || !idle.path.empty()) std::snprintf(text, sizeof text, format, value(idle));
      std::printf(" %16s", text);
    }
    std::printf("\n");
  };
  const char* own = wine ? "process: " : "";
  const std::string statRow = std::string(own) + "CPU ms per s, utime+stime (10 ms ticks)";
  const std::string schedRow = std::string(own) + (wine ? "CPU ms per s, schedstat (all threads)"
                                                         : "CPU ms per s, schedstat (ns run time)");
  const std::string switchRow = std::string(own) + "context switches per s (wake-ups)";
  const std::string rssRow = std::string(own) + "resident memory at the end (VmRSS, kB)";
  row(statRow.c_str(), [](const Idle& i) { return StatPerSecond(i.own, i.seconds); }, "%.2f", true);
  row(schedRow.c_str(), [](const Idle& i) { return SchedPerSecond(i.own, i.seconds); }, "%.3f", true);
  row(switchRow.c_str(), [](const Idle& i) { return SwitchesPerSecond(i.own, i.seconds); }, "%.1f", true);
  row(rssRow.c_str(), [](const Idle& i) { return i.rssKb; }, "%ld", true);
  if (wine && wine->server > 0) {
    row("wineserver: CPU ms per s, utime+stime", [](const Idle& i) { return StatPerSecond(i.server, i.seconds); },
        "%.2f", false);
    row("wineserver: CPU ms per s, schedstat", [](const Idle& i) { return SchedPerSecond(i.server, i.seconds); },
        "%.3f", false);
    row("wineserver: context switches per s", [](const Idle& i) { return SwitchesPerSecond(i.server, i.seconds); },
        "%.1f", false);
    row("process + wineserver: CPU ms per s, schedstat",
        [](const Idle& i) { return SchedPerSecond(i.own, i.seconds) + SchedPerSecond(i.server, i.seconds); }, "%.3f",
        true);
  }
  for (const Idle& idle : programs)
    if (!idle.failure.empty()) std::printf("  failed (%s): %s\n", idle.name.c_str(), idle.failure.c_str());
  return 0;
}
