// Reaction times of the status-file handshake, seen from outside: a new status text renamed over
// "waiting.tmp" until the label's pixels change on screen, and unlink("waiting.tmp") until the
// process has exited. Given the baseline too, it runs the same on `BASELINE --poll`. With --wine,
// the same for the Windows build under LOADER, its target TARGET.exe, in a fresh folder per run.
//
// usage: bench_handshake LUMIVEL [BASELINE] [--changes N] [--exits N]
//        bench_handshake --wine LOADER --target TARGET.exe LUMIVEL.exe [--changes N] [--exits N]
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

using namespace bench;

constexpr double TickMs = 100;
// What a change costs at worst when only the tick looks: the tick and 5 ms.
constexpr double TickGoalMs = TickMs + 5;
// What change notices make of it: the goals for the median and the p95.
constexpr double MedianGoalMs = 5, P95GoalMs = 10;
constexpr double GiveUpMs = 2000;

struct Program {
  std::string Name;
  std::function<std::vector<std::string>(const RunDir&)> Argv;
  bool WritesStatusFile;  // lumivel writes the first status itself; the baseline needs one given
  // Under Wine: a fresh folder for each run, so that nothing a run left (a file Wine still
  // holds, the target) meets the next; and the process to match windows by.
  std::function<std::unique_ptr<RunDir>()> OwnDir{};
  bool Wine = false;
};

struct Result {
  std::vector<double> Change, Exit;
  std::vector<std::string> Notes;
};

// Changes arrive at a random moment of the tick, as a real target's would; otherwise every
// measurement would sit at the same phase and show one number.
std::mt19937 phases(1);
double RandomPhaseMs() { return std::uniform_real_distribution<double>(0, TickMs)(phases); }

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text << "\r\n"; }

void Prepare(const RunDir& dir, const Program& program) {
  dir.RemoveStatusFile();
  if (!program.WritesStatusFile) WriteFile(dir.StatusFile(), "Loading . . .");
}

// The first grab that differs from `before` and holds text, confirmed by the next grab being the
// same, so a half-painted label cannot count as the new one. Returns the time of the first grab.
std::optional<double> WaitForNewLabel(ScreenWatch& screen, Window window, const Rect& band,
                                      std::vector<std::uint32_t>& before, double deadline) {
  std::vector<std::uint32_t> candidate;
  double candidateAt = 0;
  while (NowMs() < deadline) {
    std::vector<std::uint32_t> now = screen.Grab(window, band);
    const double at = NowMs();
    if (!candidate.empty() && now == candidate) {
      before = std::move(candidate);
      return candidateAt;
    }
    candidate.clear();
    if (!now.empty() && now != before && CountDark(now) >= MinDarkPixels) {
      candidate = std::move(now);
      candidateAt = at;
      continue;  // confirm at once
    }
    SleepMs(PollMs);
  }
  return std::nullopt;
}

Shown Show(ScreenWatch& screen, Child& child, const Picture& picture, const Program& program) {
  // A first start in a prefix takes seconds under Wine.
  return WaitUntilShown(screen, child, picture, program.Wine ? 30000 : 10000, program.Wine ? child.Pid() : 0);
}

void MeasureChanges(ScreenWatch& screen, const RunDir& shared, const Picture& picture, const Program& program,
                    int changes, Result& result) {
  const std::unique_ptr<RunDir> own = program.OwnDir ? program.OwnDir() : nullptr;
  const RunDir& dir = own ? *own : shared;
  Prepare(dir, program);
  screen.Drain();
  Child child(program.Argv(dir), dir.Path());
  const Shown shown = Show(screen, child, picture, program);
  if (!shown.Ok) {
    result.Notes.push_back("label changes: " + shown.Why);
    return;
  }
  // Wider than the start-up band, so any change of the first characters is inside it.
  const Rect band = LabelBand(picture, std::min(picture.Width, 208));
  std::vector<std::uint32_t> before = screen.Grab(shown.Client, band);
  const std::string fresh = dir.StatusFile() + ".new";
  int missed = 0;
  for (int i = 1; i <= changes; ++i) {
    SleepMs(RandomPhaseMs());
    WriteFile(fresh, std::to_string(i) + " of " + std::to_string(changes) + " loaded");
    const double renamedAt = NowMs();
    if (std::rename(fresh.c_str(), dir.StatusFile().c_str()) != 0) {
      std::perror("rename");
      std::exit(1);
    }
    const auto seen = WaitForNewLabel(screen, shown.Client, band, before, renamedAt + GiveUpMs);
    if (seen) {
      result.Change.push_back(*seen - renamedAt);
    } else {
      ++missed;
      before = screen.Grab(shown.Client, band);
    }
    if (child.Exited()) {
      result.Notes.push_back("label changes: the program " + child.How() + " after change " + std::to_string(i));
      break;
    }
  }
  if (missed) result.Notes.push_back(std::to_string(missed) + " label changes not seen within 2 s");
  child.Kill();
  ReapOrphans();
  screen.WaitForDestroy(shown.Client, NowMs() + 2000);
}

void MeasureExits(ScreenWatch& screen, const RunDir& shared, const Picture& picture, const Program& program,
                  int exits, Result& result) {
  int statusZero = 0;
  for (int r = 0; r < exits; ++r) {
    const std::unique_ptr<RunDir> own = program.OwnDir ? program.OwnDir() : nullptr;
    const RunDir& dir = own ? *own : shared;
    Prepare(dir, program);
    screen.Drain();
    Child child(program.Argv(dir), dir.Path());
    const Shown shown = Show(screen, child, picture, program);
    if (!shown.Ok) {
      result.Notes.push_back("exit run " + std::to_string(r + 1) + ": " + shown.Why);
      continue;
    }
    SleepMs(RandomPhaseMs());
    // A pidfd turns readable the moment the process ends, with no polling granularity.
    const int pidfd = PidFd(child.Pid());
    const double unlinkedAt = NowMs();
    dir.RemoveStatusFile();
    pollfd fd{pidfd, POLLIN, 0};
    const bool ended = poll(&fd, 1, static_cast<int>(GiveUpMs)) == 1;
    const double endedAt = NowMs();
    close(pidfd);
    if (!ended) {
      result.Notes.push_back("exit run " + std::to_string(r + 1) + ": still running 2 s after the unlink");
      continue;  // the Child kills it
    }
    child.Reap();
    result.Exit.push_back(endedAt - unlinkedAt);
    if (child.ExitCode() == 0)
      ++statusZero;
    else
      result.Notes.push_back("exit run " + std::to_string(r + 1) + ": " + child.How());
    ReapOrphans();
    screen.WaitForDestroy(shown.Client, NowMs() + 2000);
  }
  result.Notes.push_back(std::to_string(statusZero) + " of " + std::to_string(exits) + " runs exited with status 0");
}

void PrintFigures(const char* what, const std::vector<double>& values) {
  const Summary s = Summarize(values);
  const auto over = std::count_if(values.begin(), values.end(), [](double v) { return v > TickGoalMs; });
  std::printf("  %-34s %s %s %s %s %6zu %10ld\n", what, Ms(s.Median).c_str(), Ms(s.P95).c_str(), Ms(s.Min).c_str(),
              Ms(s.Max).c_str(), s.N, static_cast<long>(over));
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage =
      "bench_handshake LUMIVEL [BASELINE] [--changes N] [--exits N]\n"
      "       bench_handshake --wine LOADER --target TARGET.exe LUMIVEL.exe [--changes N] [--exits N]";
  std::vector<std::string> paths;
  std::string loader, target;
  int changes = 50, exits = 20;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--wine" && i + 1 < argc)
      loader = argv[++i];
    else if (arg == "--target" && i + 1 < argc)
      target = std::filesystem::absolute(argv[++i]).string();
    else if (arg == "--changes" && i + 1 < argc)
      changes = std::atoi(argv[++i]);
    else if (arg == "--exits" && i + 1 < argc)
      exits = std::atoi(argv[++i]);
    else if (arg.rfind("--", 0) == 0)
      Usage(usage);
    else
      paths.push_back(arg);
  }
  const bool wine = !loader.empty();
  if (paths.empty() || paths.size() > (wine ? 1u : 2u) || wine == target.empty() || changes < 1 || exits < 1)
    Usage(usage);

  BecomeSubreaper();
  ScreenWatch screen;
  const Picture picture = MakePicture(400, 300);
  const RunDir dir(paths[0], picture);
  std::vector<Program> programs;
  if (wine) {
    const std::string program = std::filesystem::absolute(paths[0]).string();
    programs.push_back({"lumivel.exe under Wine", [loader](const RunDir& d) { return std::vector<std::string>{loader, d.Program()}; },
                        true, [program, target, &picture] { return std::make_unique<RunDir>(program, target, picture); },
                        true});
  } else {
    programs.push_back({"lumivel", [](const RunDir& d) { return std::vector<std::string>{d.Lumivel()}; }, true});
  }
  if (paths.size() == 2) {
    const std::string baseline = std::filesystem::absolute(paths[1]).string();
    programs.push_back(
        {"baseline --poll", [baseline](const RunDir&) { return std::vector<std::string>{baseline, "--poll"}; }, false});
  }

  PrintHeader("status-file handshake: rename -> label on screen, unlink -> exit", screen.Get(), picture.Width,
              picture.Height);
  std::printf("changes:      %d label changes in one run (text renamed over waiting.tmp at a random phase)\n",
              changes);
  std::printf("exits:        %d separate runs, unlink(waiting.tmp) at a random phase, exit seen via pidfd\n", exits);
  if (wine) std::printf("loader:       %s   prefix: %s\n", loader.c_str(), WinePrefix().c_str());
  std::printf("goals:        rename -> label median within %.0f ms, p95 within %.0f ms; unlink -> exit median within %.0f ms\n",
              MedianGoalMs, P95GoalMs, MedianGoalMs);
  std::printf("              (where only the 100 ms tick looks: one tick + 5 ms = %.0f ms at worst)\n", TickGoalMs);
  std::fflush(stdout);

  std::vector<Result> results(programs.size());
  for (std::size_t i = 0; i < programs.size(); ++i) {
    MeasureChanges(screen, dir, picture, programs[i], changes, results[i]);
    MeasureExits(screen, dir, picture, programs[i], exits, results[i]);
  }

  for (std::size_t i = 0; i < programs.size(); ++i) {
    std::printf("\n  %-34s    median       p95       min       max      n  over %.0f ms\n", programs[i].Name.c_str(),
                TickGoalMs);
    PrintFigures("rename -> new label on screen (ms)", results[i].Change);
    PrintFigures("unlink -> process exited (ms)", results[i].Exit);
    for (const std::string& note : results[i].Notes) std::printf("  note: %s\n", note.c_str());
  }
  return 0;
}
