// Start-up time: from just before exec to the picture and the label both on screen, for Lumivel
// and the minimal baseline, interleaved so that machine noise hits both; and their peak resident
// memory once shown.
//
// usage: bench_startup LUMIVEL BASELINE [--runs N] [--size WxH]
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

using namespace bench;

struct Program {
  std::string name;
  std::vector<std::string> argv;
  std::vector<double> mapped{}, picture{}, label{};  // ms from exec
  std::vector<double> cpuMs{}, hwmKb{};
  std::vector<std::string> failures{};
};

// One run: launch, wait for the picture and the label, read the peak memory twice, kill.
void RunOnce(ScreenWatch& screen, const RunDir& dir, const Picture& picture, Program& program, bool record) {
  dir.RemoveStatusFile();
  screen.Drain();
  Child child(program.argv, dir.Path());
  const Shown shown = WaitUntilShown(screen, child, picture);
  long hwm = -1;
  double cpu = NAN;
  if (shown.ok) {
    cpu = ReadCpuTime(child.Pid()).schedMs;
    hwm = ProcStatusField(child.Pid(), "VmHWM");
    // Work left over after the first frame (a late allocation, a second paint) shows up here.
    SleepMs(300);
    hwm = std::max(hwm, ProcStatusField(child.Pid(), "VmHWM"));
  }
  child.Kill();
  ReapOrphans();
  if (shown.window != None) screen.WaitForDestroy(shown.window, NowMs() + 2000);
  dir.RemoveStatusFile();
  if (!record) return;
  if (!shown.ok) {
    program.failures.push_back(shown.why);
    return;
  }
  const double exec = child.ExecAt();
  program.mapped.push_back(shown.mappedAt - exec);
  program.picture.push_back(shown.pictureAt - exec);
  program.label.push_back(shown.labelAt - exec);
  if (!std::isnan(cpu)) program.cpuMs.push_back(cpu);
  if (hwm > 0) program.hwmKb.push_back(static_cast<double>(hwm));
}

void PrintRow(const char* what, const Summary& a, const Summary& b) {
  std::printf("  %-28s %s %s   %s %s\n", what, Ms(a.median).c_str(), Ms(a.p95).c_str(), Ms(b.median).c_str(),
              Ms(b.p95).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage = "bench_startup LUMIVEL BASELINE [--runs N] [--size WxH]";
  std::vector<std::string> paths;
  int runs = 25, width = 400, height = 300;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc)
      runs = std::atoi(argv[++i]);
    else if (arg == "--size" && i + 1 < argc) {
      if (!ParseSize(argv[++i], width, height)) Usage(usage);
    } else if (arg.rfind("--", 0) == 0)
      Usage(usage);
    else
      paths.push_back(arg);
  }
  if (paths.size() != 2 || runs < 1) Usage(usage);

  BecomeSubreaper();
  ScreenWatch screen;
  const Picture picture = MakePicture(width, height);
  const RunDir dir(paths[0], picture);
  Program programs[2] = {{"lumivel", {dir.Lumivel()}}, {"baseline", {std::filesystem::absolute(paths[1]).string()}}};

  PrintHeader("start-up: exec to picture + label on screen, lumivel vs minimal baseline", screen.Get(), width,
              height);
  std::printf("runs:         %d of each, interleaved ABBA, after one discarded warm-up run of each\n", runs);
  std::printf("sampling:     XGetImage of two 16x16 picture patches and the label band every %.2f ms\n", kPollMs);
  std::fflush(stdout);

  for (Program& p : programs) RunOnce(screen, dir, picture, p, false);
  for (int i = 0; i < runs; ++i) {
    // ABBA: neither program always runs first after the other's teardown.
    const bool lumivelFirst = i % 4 == 0 || i % 4 == 3;
    RunOnce(screen, dir, picture, programs[lumivelFirst ? 0 : 1], true);
    RunOnce(screen, dir, picture, programs[lumivelFirst ? 1 : 0], true);
  }

  const Summary lm = Summarize(programs[0].mapped), bm = Summarize(programs[1].mapped);
  const Summary lp = Summarize(programs[0].picture), bp = Summarize(programs[1].picture);
  const Summary ll = Summarize(programs[0].label), bl = Summarize(programs[1].label);
  std::printf("\n  ms from exec                  lumivel: median      p95   baseline: median      p95\n");
  PrintRow("window mapped", lm, bm);
  PrintRow("picture on screen", lp, bp);
  PrintRow("picture + label on screen", ll, bl);
  std::printf("  %-28s %s %s   %s %s\n", "  (min, max)", Ms(ll.min).c_str(), Ms(ll.max).c_str(), Ms(bl.min).c_str(),
              Ms(bl.max).c_str());
  PrintRow("own CPU ms by then (schedstat)", Summarize(programs[0].cpuMs), Summarize(programs[1].cpuMs));
  std::printf("\n  ratio of medians, picture + label (lumivel / baseline): %.2f\n", ll.median / bl.median);
  const Summary lh = Summarize(programs[0].hwmKb), bh = Summarize(programs[1].hwmKb);
  std::printf("\n  peak resident memory (VmHWM, kB)   lumivel: median %8.0f  max %8.0f\n", lh.median, lh.max);
  std::printf("                                     baseline: median %8.0f  max %8.0f\n", bh.median, bh.max);
  std::printf("\n  runs measured: lumivel %zu, baseline %zu\n", ll.n, bl.n);
  for (const Program& p : programs)
    for (const std::string& why : p.failures) std::printf("  failed run (%s): %s\n", p.name.c_str(), why.c_str());
  return 0;
}
