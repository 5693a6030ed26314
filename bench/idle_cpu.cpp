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
constexpr double SettleMs = 1000;

struct Wine {
  std::string Loader, Target;
  pid_t Server = -1;
};

struct Counters {
  CpuTime Begin{}, End{};
  long SwitchesBegin = 0, SwitchesEnd = 0;
};

struct Idle {
  std::string Name;
  std::string Path;        // absolute; empty for the window with no program at all
  bool WritesStatusFile;   // lumivel writes the first status itself; the baseline needs one given
  std::vector<std::string> Arguments{};
  Counters Own{}, Server{};
  long RssKb = 0;
  double Seconds = 0;
  std::string Failure{};
};

long ContextSwitches(pid_t pid) {
  return ProcStatusField(pid, "voluntary_ctxt_switches") + ProcStatusField(pid, "nonvoluntary_ctxt_switches");
}

void Measure(ScreenWatch& screen, const RunDir* shared, const Wine* wine, const Picture& picture, double seconds,
             Idle& idle) {
  if (idle.Path.empty()) {
    // Nothing running: only the server's own background.
    const double from = NowMs();
    idle.Server.Begin = ReadCpuTime(wine->Server);
    idle.Server.SwitchesBegin = ContextSwitches(wine->Server);
    SleepMs(seconds * 1000);
    idle.Server.End = ReadCpuTime(wine->Server);
    idle.Server.SwitchesEnd = ContextSwitches(wine->Server);
    idle.Seconds = (NowMs() - from) / 1000;
    return;
  }
  std::optional<RunDir> own;
  if (wine) own.emplace(idle.Path, wine->Target, picture);
  const RunDir& dir = wine ? *own : *shared;
  dir.RemoveStatusFile();
  if (!idle.WritesStatusFile) dir.WriteStatusFile();
  std::vector<std::string> argv;
  if (wine)
    argv = {wine->Loader, dir.Program()};
  else
    argv = {idle.WritesStatusFile ? dir.Lumivel() : idle.Path};
  argv.insert(argv.end(), idle.Arguments.begin(), idle.Arguments.end());

  screen.Drain();
  Child child(argv, dir.Path());
  const Shown shown = WaitUntilShown(screen, child, picture, wine ? 30000 : 10000, wine ? child.Pid() : 0);
  if (!shown.Ok) {
    idle.Failure = shown.Why;
    return;
  }
  // The native target has exited by now; under Wine the idle one is ended here, so that the
  // server's figure has nothing of it.
  if (wine) dir.EndItsProcesses(child.Pid());
  SleepMs(SettleMs);
  // All threads under Wine, where a Windows program may run more than its main thread.
  auto cpu = [wine](pid_t pid) { return wine ? ReadThreadGroupCpuTime(pid) : ReadCpuTime(pid); };
  auto switches = [wine](pid_t pid) { return wine ? ThreadGroupContextSwitches(pid) : ContextSwitches(pid); };
  const pid_t server = wine ? wine->Server : -1;
  idle.Own.Begin = cpu(child.Pid());
  idle.Own.SwitchesBegin = switches(child.Pid());
  if (server > 0) {
    idle.Server.Begin = ReadCpuTime(server);
    idle.Server.SwitchesBegin = ContextSwitches(server);
  }
  const double from = NowMs();
  SleepMs(seconds * 1000);
  idle.Own.End = cpu(child.Pid());
  idle.Own.SwitchesEnd = switches(child.Pid());
  if (server > 0) {
    idle.Server.End = ReadCpuTime(server);
    idle.Server.SwitchesEnd = ContextSwitches(server);
  }
  idle.Seconds = (NowMs() - from) / 1000;
  idle.RssKb = ProcStatusField(child.Pid(), "VmRSS");
  if (child.Exited()) idle.Failure = "the program " + child.How() + " while waiting";
  child.Kill();
  ReapOrphans();
  screen.WaitForDestroy(shown.Frame, NowMs() + 2000);
  dir.RemoveStatusFile();
}

double StatPerSecond(const Counters& u, double seconds) { return (u.End.StatMs - u.Begin.StatMs) / seconds; }
double SchedPerSecond(const Counters& u, double seconds) { return (u.End.SchedMs - u.Begin.SchedMs) / seconds; }
double SwitchesPerSecond(const Counters& u, double seconds) {
  return static_cast<double>(u.SwitchesEnd - u.SwitchesBegin) / seconds;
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
    wine->Target = std::filesystem::absolute(target).string();
    wine->Server = WineserverPid();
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
    if (wine->Server > 0) programs.push_back({"neither", "", false});
  } else {
    programs = {{"lumivel", std::filesystem::absolute(paths[0]).string(), true},
                {"baseline --poll", std::filesystem::absolute(paths[1]).string(), false, {"--poll"}}};
  }

  if (wine) {
    PrintHeader("idle CPU under Wine while waiting on waiting.tmp (100 ms tick, target ended)", screen.Get(),
                picture.Width, picture.Height);
    std::printf("loader:       %s   prefix: %s\n", wine->Loader.c_str(), WinePrefix().c_str());
    if (wine->Server > 0)
      std::printf("wineserver:   pid %d, counted over the same windows\n", static_cast<int>(wine->Server));
    else
      std::printf("wineserver:   none found for the prefix: its CPU is not counted\n");
  } else {
    PrintHeader("idle CPU while waiting on waiting.tmp (100 ms tick, target already exited)", screen.Get(),
                picture.Width, picture.Height);
  }
  std::printf("window:       %.0f s per program, from %.0f s after the label showed; one after the other\n", seconds,
              SettleMs / 1000);
  std::fflush(stdout);

  const RunDir* s = shared ? &*shared : nullptr;
  for (Idle& idle : programs) Measure(screen, s, wine ? &*wine : nullptr, picture, seconds, idle);

  std::printf("\n  %-50s", "");
  for (const Idle& idle : programs) std::printf(" %16s", idle.Name.c_str());
  std::printf("\n");
  // One row: a figure for each column, "-" where it has no meaning (no program in the window).
  auto row = [&](const char* what, auto value, const char* format, bool ofProgram) {
    std::printf("  %-50s", what);
    for (const Idle& idle : programs) {
      char text[32] = "-";
      if (!ofProgram || !idle.Path.empty()) std::snprintf(text, sizeof text, format, value(idle));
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
  row(statRow.c_str(), [](const Idle& i) { return StatPerSecond(i.Own, i.Seconds); }, "%.2f", true);
  row(schedRow.c_str(), [](const Idle& i) { return SchedPerSecond(i.Own, i.Seconds); }, "%.3f", true);
  row(switchRow.c_str(), [](const Idle& i) { return SwitchesPerSecond(i.Own, i.Seconds); }, "%.1f", true);
  row(rssRow.c_str(), [](const Idle& i) { return i.RssKb; }, "%ld", true);
  if (wine && wine->Server > 0) {
    row("wineserver: CPU ms per s, utime+stime", [](const Idle& i) { return StatPerSecond(i.Server, i.Seconds); },
        "%.2f", false);
    row("wineserver: CPU ms per s, schedstat", [](const Idle& i) { return SchedPerSecond(i.Server, i.Seconds); },
        "%.3f", false);
    row("wineserver: context switches per s", [](const Idle& i) { return SwitchesPerSecond(i.Server, i.Seconds); },
        "%.1f", false);
    row("process + wineserver: CPU ms per s, schedstat",
        [](const Idle& i) { return SchedPerSecond(i.Own, i.Seconds) + SchedPerSecond(i.Server, i.Seconds); }, "%.3f",
        true);
  }
  for (const Idle& idle : programs)
    if (!idle.Failure.empty()) std::printf("  failed (%s): %s\n", idle.Name.c_str(), idle.Failure.c_str());
  return 0;
}
