// Start-up time: from just before exec to the picture and the label both on screen, for Lumivel
// and the minimal baseline, interleaved so that machine noise hits both; and their peak resident
// memory once shown.
//
// With --wine, the same for the Windows build: LOADER lumivel.exe against LOADER
// bench_minimal_splash_win32.exe, each run in a folder of its own with TARGET as Demo.exe.
//
// With --cold, the page cache is dropped before every run of either program (root only), so both
// start from the disk: their own code and libraries, fontconfig's files and the picture.
//
// usage: bench_startup LUMIVEL BASELINE [--runs N] [--size WxH] [--cold] [--baseline-arg ARG]...
//        bench_startup --wine LOADER --target TARGET.exe LUMIVEL.exe BASELINE.exe [--runs N] [--size WxH]
//                      [--baseline-arg ARG]...
//
// --baseline-arg passes ARG to the baseline: the Win32 one's --launch=... variants tell what
// launching the target costs the first frame.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

using namespace bench;

// Under Wine: the loader that runs both programs, and the target lumivel.exe launches.
struct Wine {
  std::string Loader, Target;
  pid_t Server = -1;  // the prefix's wineserver, whose CPU is counted beside the program's
};

struct Program {
  std::string Name;
  std::string Path;  // absolute
  bool IsLumivel;    // lumivel writes the status file itself; the Win32 baseline needs one given
  std::vector<std::string> Arguments{};
  std::vector<double> Mapped{}, Picture{}, Label{}, Complete{};  // ms from exec
  std::vector<double> CpuMs{}, ServerMs{}, HwmKb{};
  std::vector<std::string> Failures{};
};

// Writes out what is dirty, then drops the clean page cache, dentries and inodes.
void DropPageCache() {
  sync();
  const int fd = open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
  if (fd < 0 || write(fd, "3", 1) != 1) {
    std::perror("--cold: /proc/sys/vm/drop_caches (needs root)");
    std::exit(1);
  }
  close(fd);
}

// One run: launch, wait for the picture and the label, read the peak memory twice, kill.
// Natively all runs share `shared`; under Wine each has a folder of its own, so nothing one run
// left (a file Wine still holds, the target) can meet the next.
void RunOnce(ScreenWatch& screen, const RunDir* shared, const Wine* wine, const Picture& picture, Program& program,
             bool record, bool cold) {
  std::optional<RunDir> own;
  if (wine) own.emplace(program.Path, wine->Target, picture);
  const RunDir& dir = wine ? *own : *shared;
  dir.RemoveStatusFile();
  if (wine && !program.IsLumivel) dir.WriteStatusFile();
  std::vector<std::string> argv;
  if (wine)
    argv = {wine->Loader, dir.Program()};
  else
    argv = {program.IsLumivel ? dir.Lumivel() : program.Path};
  argv.insert(argv.end(), program.Arguments.begin(), program.Arguments.end());

  if (cold) DropPageCache();
  screen.Drain();
  const double serverBefore = wine && wine->Server > 0 ? ReadCpuTime(wine->Server).SchedMs : NAN;
  Child child(argv, dir.Path());
  // A first start in a prefix takes seconds under Wine; the warm-up runs absorb it.
  const Shown shown = WaitUntilShown(screen, child, picture, wine ? 30000 : 10000, wine ? child.Pid() : 0);
  long hwm = -1;
  double cpu = NAN, server = NAN;
  if (shown.Ok) {
    cpu = wine ? ReadThreadGroupCpuTime(child.Pid()).SchedMs : ReadCpuTime(child.Pid()).SchedMs;
    if (wine && wine->Server > 0) server = ReadCpuTime(wine->Server).SchedMs - serverBefore;
    hwm = ProcStatusField(child.Pid(), "VmHWM");
    // Work left over after the first frame (a late allocation, a second paint) shows up here.
    SleepMs(300);
    hwm = std::max(hwm, ProcStatusField(child.Pid(), "VmHWM"));
  }
  child.Kill();
  ReapOrphans();
  if (shown.Frame != None) screen.WaitForDestroy(shown.Frame, NowMs() + 2000);
  dir.RemoveStatusFile();
  if (wine) {
    own.reset();  // kills the target
    // wineserver tidies up after the killed processes; the next run should not pay for that.
    SleepMs(250);
  }
  if (!record) return;
  if (!shown.Ok) {
    program.Failures.push_back(shown.Why);
    return;
  }
  const double exec = child.ExecAt();
  program.Mapped.push_back(shown.MappedAt - exec);
  program.Picture.push_back(shown.PictureAt - exec);
  program.Label.push_back(shown.LabelAt - exec);
  program.Complete.push_back(shown.CompleteAt - exec);
  if (!std::isnan(cpu)) program.CpuMs.push_back(cpu);
  if (!std::isnan(server)) program.ServerMs.push_back(server);
  if (hwm > 0) program.HwmKb.push_back(static_cast<double>(hwm));
}

void PrintRow(const char* what, const Summary& a, const Summary& b) {
  std::printf("  %-30s %s %s   %s %s\n", what, Ms(a.Median).c_str(), Ms(a.P95).c_str(), Ms(b.Median).c_str(),
              Ms(b.P95).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage =
      "bench_startup LUMIVEL BASELINE [--runs N] [--size WxH] [--cold] [--baseline-arg ARG]...\n"
      "       bench_startup --wine LOADER --target TARGET.exe LUMIVEL.exe BASELINE.exe [--runs N] [--size WxH]\n"
      "                     [--baseline-arg ARG]...";
  std::vector<std::string> paths;
  int runs = 25, width = 400, height = 300;
  std::optional<Wine> wine;
  std::string target;
  std::vector<std::string> baselineArguments;
  bool cold = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc)
      runs = std::atoi(argv[++i]);
    else if (arg == "--size" && i + 1 < argc) {
      if (!ParseSize(argv[++i], width, height)) Usage(usage);
    } else if (arg == "--wine" && i + 1 < argc)
      wine = Wine{argv[++i], {}};
    else if (arg == "--cold")
      cold = true;
    else if (arg == "--target" && i + 1 < argc)
      target = argv[++i];
    else if (arg == "--baseline-arg" && i + 1 < argc)
      baselineArguments.push_back(argv[++i]);
    else if (arg.rfind("--", 0) == 0)
      Usage(usage);
    else
      paths.push_back(arg);
  }
  if (paths.size() != 2 || runs < 1 || wine.has_value() == target.empty()) Usage(usage);
  if (wine) {
    wine->Target = std::filesystem::absolute(target).string();
    wine->Server = WineserverPid();
  }

  BecomeSubreaper();
  ScreenWatch screen;
  const Picture picture = MakePicture(width, height);
  std::optional<RunDir> shared;
  if (!wine) shared.emplace(paths[0], picture);
  Program programs[2] = {{"lumivel", std::filesystem::absolute(paths[0]).string(), true},
                         {"baseline", std::filesystem::absolute(paths[1]).string(), false, baselineArguments}};
  const int warmUps = wine ? 2 : 1;

  if (wine) {
    PrintHeader("start-up under Wine: exec to picture + label on screen, lumivel.exe vs minimal Win32 baseline",
                screen.Get(), width, height);
    std::printf("loader:       %s   prefix: %s\n", wine->Loader.c_str(), WinePrefix().c_str());
    std::printf("target:       %s as Demo.exe, a fresh folder for every run\n", wine->Target.c_str());
    std::printf("found by:     _NET_WM_PID of the window mapped, or of a child of the frame mapped\n");
  } else {
    PrintHeader("start-up: exec to picture + label on screen, lumivel vs minimal baseline", screen.Get(), width,
                height);
  }
  if (!baselineArguments.empty()) {
    std::string joined;
    for (const std::string& a : baselineArguments) joined += " " + a;
    std::printf("baseline run with:%s\n", joined.c_str());
  }
  std::printf("runs:         %d of each, interleaved ABBA, after %d discarded warm-up run%s of each\n", runs, warmUps,
              warmUps == 1 ? "" : "s");
  if (cold) std::printf("page cache:   dropped before every run of either program\n");
  std::printf("sampling:     XGetImage of three 16x16 picture patches and the label band every %.2f ms\n", PollMs);
  std::fflush(stdout);

  const Wine* w = wine ? &*wine : nullptr;
  const RunDir* s = shared ? &*shared : nullptr;
  for (int i = 0; i < warmUps; ++i)
    for (Program& p : programs) RunOnce(screen, s, w, picture, p, false, cold);
  // Counted once the warm-ups have started whatever a first program in the prefix starts.
  const int wineBefore = wine ? WineProcessesOfPrefix() : 0;
  const long serverRssBefore = wine && wine->Server > 0 ? ProcStatusField(wine->Server, "VmRSS") : -1;
  for (int i = 0; i < runs; ++i) {
    // ABBA: neither program always runs first after the other's teardown.
    const bool lumivelFirst = i % 4 == 0 || i % 4 == 3;
    RunOnce(screen, s, w, picture, programs[lumivelFirst ? 0 : 1], true, cold);
    RunOnce(screen, s, w, picture, programs[lumivelFirst ? 1 : 0], true, cold);
  }

  const Summary lm = Summarize(programs[0].Mapped), bm = Summarize(programs[1].Mapped);
  const Summary lp = Summarize(programs[0].Picture), bp = Summarize(programs[1].Picture);
  const Summary ll = Summarize(programs[0].Label), bl = Summarize(programs[1].Label);
  const Summary lc = Summarize(programs[0].Complete), bc = Summarize(programs[1].Complete);
  std::printf("\n  ms from exec                    lumivel: median      p95   baseline: median      p95\n");
  PrintRow("window mapped", lm, bm);
  PrintRow("picture on screen", lp, bp);
  PrintRow("picture + label on screen", ll, bl);
  std::printf("  %-30s %s %s   %s %s\n", "  (min, max)", Ms(ll.Min).c_str(), Ms(ll.Max).c_str(), Ms(bl.Min).c_str(),
              Ms(bl.Max).c_str());
  PrintRow("picture's last rows on screen", lc, bc);
  PrintRow(wine ? "own CPU ms by then (threads)" : "own CPU ms by then (schedstat)", Summarize(programs[0].CpuMs),
           Summarize(programs[1].CpuMs));
  if (wine) PrintRow("wineserver CPU ms by then", Summarize(programs[0].ServerMs), Summarize(programs[1].ServerMs));
  std::printf("\n  ratio of medians, picture on screen (lumivel / baseline):       %.2f\n", lp.Median / bp.Median);
  std::printf("  ratio of medians, picture + label (lumivel / baseline):        %.2f\n", ll.Median / bl.Median);
  const Summary lh = Summarize(programs[0].HwmKb), bh = Summarize(programs[1].HwmKb);
  std::printf("\n  peak resident memory (VmHWM, kB)   lumivel: median %8.0f  max %8.0f\n", lh.Median, lh.Max);
  std::printf("                                     baseline: median %8.0f  max %8.0f\n", bh.Median, bh.Max);
  std::printf("\n  runs measured: lumivel %zu, baseline %zu\n", ll.N, bl.N);
  if (wine) {
    std::printf("  Wine processes of the prefix: %d after the warm-ups, %d after the runs; left from the runs: %zu\n",
                wineBefore, WineProcessesOfPrefix(), InheritedProcessesNaming("lumivel-bench-").size());
    if (wine->Server > 0)
      std::printf("  wineserver (pid %d) resident memory: %ld kB after the warm-ups, %ld kB after the runs\n",
                  static_cast<int>(wine->Server), serverRssBefore, ProcStatusField(wine->Server, "VmRSS"));
    else
      std::printf("  no wineserver found for the prefix: its CPU is not counted\n");
  }
  for (const Program& p : programs)
    for (const std::string& why : p.Failures) std::printf("  failed run (%s): %s\n", p.Name.c_str(), why.c_str());
  return 0;
}
