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
// With --floor, a third program runs interleaved with the two: bench_floor, which does only what
// the first frame needs (bench/floor/floor.cpp), given the font file of fontconfig's match for the
// label's font; the figures are then also given as ratios to its medians.
//
// With --delay-us N, every program talks to the server through bench_xdelay, which holds each
// chunk N us each way (the bench itself watches the server directly). With --round-trips M as
// well, each program is run again through a proxy of M us, and the growth of its label time
// between the two delays tells its waits for the server before the label; the second proxy's log
// counts them too, run by run. --round-trip-trace lists each program's waits in its first such
// run, with the request each waited on.
//
// With --scale 2, the display is at twice the designed scale for every run: the root's
// RESOURCE_MANAGER holds "Xft.dpi:\t192\n", as xrdb would leave it, and what it held before comes
// back afterwards. Lumivel then runs twice over, with the picture alone (it enlarges it) and with
// an @2x file beside it (shown as it is); the baseline and the floor are given that @2x file. The
// @2x file holds the very pixels Lumivel's enlargement makes, so every program ends on the same
// picture and only the way there differs.
//
// usage: bench_startup LUMIVEL BASELINE [--floor FLOOR [--floor-font FILE]] [--runs N] [--size WxH] [--cold]
//                      [--scale 2] [--delay-us N [--round-trips M [--round-trip-runs K] [--round-trip-trace]]]
//                      [--baseline-arg ARG]...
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
  // Natively: the folder it runs in when not the shared one, the picture it ends on when not the
  // one generated, and the scale it places its label at.
  const RunDir* Dir = nullptr;
  const bench::Picture* Shows = nullptr;  // qualified: a member below is named Picture
  int LabelScale = 1;
  std::vector<double> Mapped{}, Picture{}, Label{}, Complete{};  // ms from exec
  std::vector<double> CpuMs{}, ServerMs{}, HwmKb{};
  std::vector<std::string> Failures{};
  std::vector<double> SlowLabel{}, LoggedWaits{};  // through the second proxy of --round-trips
  std::vector<std::string> WaitTrace{};             // of its first run there
};

// Through a proxy: what the children are given, and the log of the runs (absolute times).
struct Through {
  const DelayProxy* Proxy = nullptr;
  bool Slow = false;  // the --round-trips proxy: its figures go to SlowLabel and LoggedWaits
};

// One chunk of the proxy's log.
struct Logged {
  double AtMs;
  bool ToServer;
  int Connection;
  std::string Requests;  // the requests that end in a client's chunk, as the proxy names them
};

std::vector<Logged> ReadLog(const std::string& path, std::streamoff& offset) {
  std::ifstream in(path);
  in.seekg(offset);
  std::vector<Logged> chunks;
  std::string line;
  while (std::getline(in, line)) {
    long long us = 0;
    char direction = 0;
    int connection = 0, length = 0;
    unsigned first = 0;
    char requests[4096] = "-";
    if (std::sscanf(line.c_str(), "%lld %c %d %d %u %4095s", &us, &direction, &connection, &length, &first,
                    requests) >= 3)
      chunks.push_back({static_cast<double>(us) / 1e3, direction == 'c', connection, requests});
  }
  in.clear();
  in.seekg(0, std::ios::end);
  offset = in.tellg();
  return chunks;
}

// The client's waits for the server before it sent the label, from the proxy's log of one run:
// a silence of the client of at least nearly twice the delay, in whose middle the server sent
// something (received by the proxy at least nearly one delay after the silence began and before
// it ended). The label left the client one delay before the bench saw it, so silences ending
// later do not count. Each connection is counted apart; the counts add up.
// With `trace`, each wait is described there: when it ended, from the connection's first chunk,
// and the requests of the last chunk sent before it, among which is the one waited on (the last
// of them, unless the program sent more after what it waits for).
int CountWaits(const std::vector<Logged>& chunks, double delayMs, double labelAt,
               std::vector<std::string>* trace = nullptr) {
  int waits = 0;
  std::vector<int> connections;
  for (const Logged& c : chunks)
    if (std::find(connections.begin(), connections.end(), c.Connection) == connections.end())
      connections.push_back(c.Connection);
  for (const int connection : connections) {
    double lastSent = NAN, first = NAN;
    std::string lastRequests;
    std::vector<double> fromServer;
    for (const Logged& c : chunks) {
      if (c.Connection != connection) continue;
      if (!c.ToServer) {
        fromServer.push_back(c.AtMs);
        continue;
      }
      if (c.AtMs > labelAt - delayMs * 0.9) break;
      // The first chunk is the connection's setup: its reply's wait ends with the next one.
      if (std::isnan(first)) first = c.AtMs;
      if (!std::isnan(lastSent) && c.AtMs - lastSent >= 1.9 * delayMs &&
          std::any_of(fromServer.begin(), fromServer.end(),
                      [&](double s) { return s >= lastSent + 0.9 * delayMs && s <= c.AtMs - 0.9 * delayMs; })) {
        ++waits;
        if (trace) {
          char text[96];
          std::snprintf(text, sizeof text, "connection %d, %8.2f ms after its first chunk, after ", connection,
                        c.AtMs - first);
          trace->push_back(text + lastRequests);
        }
      }
      lastSent = c.AtMs;
      if (c.Requests != "-") lastRequests = c.Requests;
    }
  }
  return waits;
}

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
             bool record, bool cold, const Through& through = {}) {
  std::optional<RunDir> own;
  if (wine) own.emplace(program.Path, wine->Target, picture);
  const RunDir& dir = wine ? *own : program.Dir ? *program.Dir : *shared;
  const Picture& shows = program.Shows ? *program.Shows : picture;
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
  std::vector<std::string> environment;
  if (through.Proxy) environment.push_back(through.Proxy->DisplayEntry());
  static std::streamoff logged = 0;
  if (through.Proxy && !through.Proxy->Log().empty()) ReadLog(through.Proxy->Log(), logged);  // skips what came before
  Child child(argv, dir.Path(), environment);
  // A first start in a prefix takes seconds under Wine; the warm-up runs absorb it.
  const Shown shown =
      WaitUntilShown(screen, child, shows, wine ? 30000 : 10000, wine ? child.Pid() : 0, program.LabelScale);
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
  if (through.Slow) {
    program.SlowLabel.push_back(shown.LabelAt - exec);
    if (!through.Proxy->Log().empty()) {
      const double delayMs = static_cast<double>(through.Proxy->DelayUs()) / 1e3;
      const bool first = program.LoggedWaits.empty();
      program.LoggedWaits.push_back(CountWaits(ReadLog(through.Proxy->Log(), logged), delayMs, shown.LabelAt,
                                               first ? &program.WaitTrace : nullptr));
    }
    return;
  }
  program.Mapped.push_back(shown.MappedAt - exec);
  program.Picture.push_back(shown.PictureAt - exec);
  program.Label.push_back(shown.LabelAt - exec);
  program.Complete.push_back(shown.CompleteAt - exec);
  if (!std::isnan(cpu)) program.CpuMs.push_back(cpu);
  if (!std::isnan(server)) program.ServerMs.push_back(server);
  if (hwm > 0) program.HwmKb.push_back(static_cast<double>(hwm));
}

void PrintRow(const char* what, const std::vector<Summary>& columns) {
  std::printf("  %-30s", what);
  for (std::size_t i = 0; i < columns.size(); ++i)
    std::printf("%s%s %s", i ? "   " : " ", Ms(columns[i].Median).c_str(), Ms(columns[i].P95).c_str());
  std::printf("\n");
}

template <typename Field>
std::vector<Summary> Column(const std::vector<Program>& programs, Field field) {
  std::vector<Summary> all;
  for (const Program& p : programs) all.push_back(Summarize(p.*field));
  return all;
}

// A request as the proxy names it ("16", "139.17") in words: the core ones a splash sends, and
// an extension's by the server's name for its major opcode, with the minor one.
std::string RequestName(Display* display, const std::string& code) {
  static const std::pair<int, const char*> core[] = {
      {1, "CreateWindow"}, {2, "ChangeWindowAttributes"}, {3, "GetWindowAttributes"}, {8, "MapWindow"},
      {12, "ConfigureWindow"}, {14, "GetGeometry"}, {15, "QueryTree"}, {16, "InternAtom"}, {17, "GetAtomName"},
      {18, "ChangeProperty"}, {20, "GetProperty"}, {38, "QueryPointer"}, {43, "GetInputFocus"}, {45, "OpenFont"},
      {47, "QueryFont"}, {53, "CreatePixmap"}, {55, "CreateGC"}, {62, "CopyArea"}, {72, "PutImage"},
      {73, "GetImage"}, {98, "QueryExtension"}, {99, "ListExtensions"}, {101, "GetKeyboardMapping"},
      {119, "GetModifierMapping"}};
  if (code == "setup") return "the connection's setup";
  const int major = std::atoi(code.c_str());
  if (major < 128) {
    for (const auto& [number, name] : core)
      if (number == major) return name;
    return "core request " + code;
  }
  static std::vector<std::pair<int, std::string>> extensions;
  if (extensions.empty()) {
    int count = 0;
    char** names = XListExtensions(display, &count);
    for (int i = 0; i < count; ++i) {
      int opcode = 0, event = 0, error = 0;
      if (XQueryExtension(display, names[i], &opcode, &event, &error)) extensions.push_back({opcode, names[i]});
    }
    if (names) XFreeExtensionList(names);
  }
  const std::string minor = code.find('.') == std::string::npos ? "" : code.substr(code.find('.') + 1);
  for (const auto& [opcode, name] : extensions)
    if (opcode == major) return name + " " + minor;
  return "extension request " + code;
}

// The font file of fontconfig's match for the label's font, as Lumivel asks for it.
std::string LabelFontFile() {
  FILE* out = popen("fc-match -f '%{file}' 'MS Sans Serif:pixelsize=11'", "r");
  std::string file;
  char buffer[512];
  if (out) {
    while (std::fgets(buffer, sizeof buffer, out)) file += buffer;
    pclose(out);
  }
  return file;
}

// The picture enlarged to twice its size as Lumivel enlarges it for a display at scale 2: a
// triangle filter across, then down, output pixel i centred on source (i + 0.5) / 2, so that it
// takes 3/4 of its nearer source pixel and 1/4 of the next one, each pass rounded to 8 bits (in 14
// fraction bits, which for these weights is exactly (a + 3 b + 2) / 4, truncated); the outermost
// rows and columns have no next pixel and take their own whole. Written here rather than taken
// from Lumivel, so that agreeing with its pixels is a check on both.
Picture Enlarge2x(const Picture& p) {
  const auto pass = [](std::uint32_t far, std::uint32_t near) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
      out |= (((far >> shift & 0xFF) + 3 * (near >> shift & 0xFF) + 2) >> 2) << shift;
    return out;
  };
  // Output i of a line of n source pixels, read through `at`.
  const auto sample = [&pass](int i, int n, const auto& at) {
    const int near = i / 2;
    if (i == 0 || i == 2 * n - 1) return at(near);
    return pass(at(i % 2 ? near + 1 : near - 1), at(near));
  };
  const int w = p.Width, h = p.Height;
  std::vector<std::uint32_t> across(static_cast<std::size_t>(2 * w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 2 * w; ++x)
      across[static_cast<std::size_t>(y) * 2 * w + x] = sample(x, w, [&](int sx) { return p.At(sx, y); });
  Picture big{2 * w, 2 * h, std::vector<std::uint32_t>(static_cast<std::size_t>(4) * w * h), 2 * p.Band};
  for (int y = 0; y < 2 * h; ++y)
    for (int x = 0; x < 2 * w; ++x)
      big.Rgb[static_cast<std::size_t>(y) * 2 * w + x] =
          sample(y, h, [&](int sy) { return across[static_cast<std::size_t>(sy) * 2 * w + x]; });
  return big;
}

// The root window's RESOURCE_MANAGER, which Xlib reads when a program connects (Xft.dpi among
// it), replaced for as long as this lives and put back as it was after, or deleted if there was
// none; a connection that opens meanwhile sees only `text`.
class RootResources {
 public:
  RootResources(Display* display, const std::string& text) : display_(display) {
    had_ = Read(old_);
    XChangeProperty(display_, DefaultRootWindow(display_), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    XSync(display_, False);
  }
  ~RootResources() {
    if (had_)
      XChangeProperty(display_, DefaultRootWindow(display_), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(old_.data()), static_cast<int>(old_.size()));
    else
      XDeleteProperty(display_, DefaultRootWindow(display_), XA_RESOURCE_MANAGER);
    XSync(display_, False);
  }
  RootResources(const RootResources&) = delete;
  RootResources& operator=(const RootResources&) = delete;

  bool HadBefore() const { return had_; }

  // What the server holds now, with tabs and line feeds written out, for the header.
  std::string Shown() const {
    std::string now, text;
    if (!Read(now)) return "(none)";
    for (const char c : now) text += c == '\t' ? std::string("\\t") : c == '\n' ? std::string("\\n") : std::string(1, c);
    return "\"" + text + "\"";
  }

 private:
  bool Read(std::string& out) const {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool got = XGetWindowProperty(display_, DefaultRootWindow(display_), XA_RESOURCE_MANAGER, 0, 1L << 24,
                                        False, XA_STRING, &type, &format, &items, &after, &data) == Success &&
                     type == XA_STRING && format == 8;
    if (got) out.assign(reinterpret_cast<const char*>(data), items);
    if (data) XFree(data);
    return got;
  }

  Display* display_;
  bool had_ = false;
  std::string old_;
};

// The order of run `i`: rotated by one each run and reversed every other round, which for two
// programs is A B, B A, B A, A B: none always runs first or right after the same other.
std::vector<std::size_t> Order(int i, std::size_t n) {
  std::vector<std::size_t> order;
  for (std::size_t k = 0; k < n; ++k) order.push_back((static_cast<std::size_t>(i) + k) % n);
  if ((static_cast<std::size_t>(i) / n) % 2 == 1) std::reverse(order.begin(), order.end());
  return order;
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage =
      "bench_startup LUMIVEL BASELINE [--floor FLOOR [--floor-font FILE]] [--runs N] [--size WxH] [--cold]\n"
      "                     [--scale 2] [--delay-us N [--round-trips M [--round-trip-runs K] [--round-trip-trace]]]\n"
      "                     [--baseline-arg ARG]...\n"
      "       bench_startup --wine LOADER --target TARGET.exe LUMIVEL.exe BASELINE.exe [--runs N] [--size WxH]\n"
      "                     [--baseline-arg ARG]...";
  std::vector<std::string> paths;
  int runs = 25, width = 400, height = 300, roundTripRuns = 9, scale = 1;
  std::optional<Wine> wine;
  std::string target, floor, floorFont;
  std::vector<std::string> baselineArguments;
  bool cold = false, tripTrace = false;
  long delayUs = 0, slowDelayUs = 0;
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
    else if (arg == "--scale" && i + 1 < argc)
      scale = std::atoi(argv[++i]);
    else if (arg == "--target" && i + 1 < argc)
      target = argv[++i];
    else if (arg == "--baseline-arg" && i + 1 < argc)
      baselineArguments.push_back(argv[++i]);
    else if (arg == "--floor" && i + 1 < argc)
      floor = argv[++i];
    else if (arg == "--floor-font" && i + 1 < argc)
      floorFont = argv[++i];
    else if (arg == "--delay-us" && i + 1 < argc)
      delayUs = std::atol(argv[++i]);
    else if (arg == "--round-trips" && i + 1 < argc)
      slowDelayUs = std::atol(argv[++i]);
    else if (arg == "--round-trip-runs" && i + 1 < argc)
      roundTripRuns = std::atoi(argv[++i]);
    else if (arg == "--round-trip-trace")
      tripTrace = true;
    else if (arg.rfind("--", 0) == 0)
      Usage(usage);
    else
      paths.push_back(arg);
  }
  if (paths.size() != 2 || runs < 1 || wine.has_value() == target.empty()) Usage(usage);
  // The floor and the proxy are native only; the count needs two delays, both well above the
  // local times' noise.
  if (wine && (!floor.empty() || delayUs > 0)) Usage(usage);
  // Only the enlargement by two is reproduced here (Enlarge2x); under Wine the scale is not the
  // X server's to give.
  if (scale != 1 && (scale != 2 || wine)) Usage(usage);
  if (delayUs < 0 || (slowDelayUs > 0 && (delayUs <= 0 || slowDelayUs <= delayUs)) || roundTripRuns < 1 ||
      (tripTrace && slowDelayUs <= 0))
    Usage(usage);
  if (wine) {
    wine->Target = std::filesystem::absolute(target).string();
    wine->Server = WineserverPid();
  }
  if (!floor.empty() && floorFont.empty()) floorFont = LabelFontFile();
  if (!floor.empty() && floorFont.empty()) {
    std::fprintf(stderr, "no font file for the floor: give --floor-font\n");
    return 2;
  }

  BecomeSubreaper();
  ScreenWatch screen;
  const Picture picture = MakePicture(width, height);
  std::optional<RunDir> shared;
  if (!wine) shared.emplace(paths[0], picture);
  std::vector<Program> programs{{"lumivel", std::filesystem::absolute(paths[0]).string(), true},
                                {"baseline", std::filesystem::absolute(paths[1]).string(), false, baselineArguments}};
  if (!floor.empty()) programs.push_back({"floor", std::filesystem::absolute(floor).string(), false, {floorFont}});
  // At scale 2: a second folder with the @2x file beside the picture, that file given to the
  // programs that do not scale, and the resources set before the first of them connects.
  Picture enlarged;
  std::optional<RunDir> drawn;
  std::string drawnFile;
  std::optional<RootResources> resources;
  if (scale == 2) {
    enlarged = Enlarge2x(picture);
    drawn.emplace(paths[0], picture);
    drawnFile = drawn->Path() + "/LumivelBackgroundPicture@2x.bmp";
    WriteBmp(enlarged, drawnFile);
    Program withFile = programs[0];
    withFile.Name = "lumivel@2x";
    withFile.Dir = &*drawn;
    programs.insert(programs.begin() + 1, withFile);
    for (Program& p : programs) {
      p.Shows = &enlarged;
      if (p.IsLumivel) {
        p.LabelScale = 2;
      } else {
        p.Dir = &*drawn;
        p.Arguments.push_back(drawnFile);
      }
    }
    resources.emplace(screen.Get(), "Xft.dpi:\t192\n");
  }
  const int warmUps = wine ? 2 : 1;
  std::optional<DelayProxy> proxy, slowProxy;
  std::string slowLog;
  if (delayUs > 0) proxy.emplace(delayUs);
  if (slowDelayUs > 0) {
    slowLog = shared->Path() + "-xdelay.log";
    slowProxy.emplace(slowDelayUs, slowLog);
  }

  if (wine) {
    PrintHeader("start-up under Wine: exec to picture + label on screen, lumivel.exe vs minimal Win32 baseline",
                screen.Get(), width, height);
    std::printf("loader:       %s   prefix: %s\n", wine->Loader.c_str(), WinePrefix().c_str());
    std::printf("target:       %s as Demo.exe, a fresh folder for every run\n", wine->Target.c_str());
    std::printf("found by:     _NET_WM_PID of the window mapped, or of a child of the frame mapped\n");
  } else {
    PrintHeader(std::string(floor.empty() ? "start-up: exec to picture + label on screen, lumivel vs minimal baseline"
                                          : "start-up: exec to picture + label on screen, lumivel vs minimal baseline vs floor") +
                    (scale == 2 ? ", display scale 2" : ""),
                screen.Get(), width, height);
  }
  if (scale == 2) {
    std::printf("scale:        2: the root's RESOURCE_MANAGER %s during the runs (%s after)\n",
                resources->Shown().c_str(), resources->HadBefore() ? "put back as it was" : "deleted");
    std::printf("shown:        %dx%d by every program: the picture enlarged as Lumivel enlarges it, also the content\n"
                "              of LumivelBackgroundPicture@2x.bmp\n",
                enlarged.Width, enlarged.Height);
    std::printf("lumivel:      the %dx%d picture alone, enlarged by Lumivel\n", width, height);
    std::printf("lumivel@2x:   the picture with LumivelBackgroundPicture@2x.bmp beside it, shown as it is\n");
    std::printf("unscaled:     %s, given LumivelBackgroundPicture@2x.bmp; %s 11 px at x 8, top at height-20\n",
                floor.empty() ? "the baseline" : "the baseline and the floor", floor.empty() ? "its label" : "their labels");
    std::printf("label band:   Lumivel's rows height-40 .. height-13, x 16 .. 159; the others' rows height-20 .. height-7,\n"
                "              x 8 .. 79\n");
  }
  if (!baselineArguments.empty()) {
    std::string joined;
    for (const std::string& a : baselineArguments) joined += " " + a;
    std::printf("baseline run with:%s\n", joined.c_str());
  }
  if (!floor.empty()) std::printf("floor:        %s, font %s\n", programs.back().Path.c_str(), floorFont.c_str());
  if (proxy)
    std::printf("X link:       every program through bench_xdelay, %.3f ms each way (the bench itself direct)\n",
                static_cast<double>(delayUs) / 1e3);
  std::printf("runs:         %d of each, interleaved %s, after %d discarded warm-up run%s of each\n", runs,
              programs.size() == 2 ? "ABBA" : "rotating, reversed every other round", warmUps, warmUps == 1 ? "" : "s");
  if (cold) std::printf("page cache:   dropped before every run of either program\n");
  std::printf("sampling:     XGetImage of three 16x16 picture patches and the label band every %.2f ms\n", PollMs);
  std::fflush(stdout);

  const Wine* w = wine ? &*wine : nullptr;
  const RunDir* s = shared ? &*shared : nullptr;
  const Through through{proxy ? &*proxy : nullptr, false};
  for (int i = 0; i < warmUps; ++i)
    for (Program& p : programs) RunOnce(screen, s, w, picture, p, false, cold, through);
  // Counted once the warm-ups have started whatever a first program in the prefix starts.
  const int wineBefore = wine ? WineProcessesOfPrefix() : 0;
  const long serverRssBefore = wine && wine->Server > 0 ? ProcStatusField(wine->Server, "VmRSS") : -1;
  for (int i = 0; i < runs; ++i)
    for (const std::size_t k : Order(i, programs.size())) RunOnce(screen, s, w, picture, programs[k], true, cold, through);
  if (slowProxy) {
    const Through slow{&*slowProxy, true};
    for (Program& p : programs) RunOnce(screen, s, w, picture, p, false, cold, slow);
    for (int i = 0; i < roundTripRuns; ++i)
      for (const std::size_t k : Order(i, programs.size())) RunOnce(screen, s, w, picture, programs[k], true, cold, slow);
  }

  std::printf("\n  ms from exec                 ");
  for (const Program& p : programs) std::printf(" %10s: median      p95", p.Name.c_str());
  std::printf("\n");
  PrintRow("window mapped", Column(programs, &Program::Mapped));
  PrintRow("picture on screen", Column(programs, &Program::Picture));
  const std::vector<Summary> labels = Column(programs, &Program::Label);
  PrintRow("picture + label on screen", labels);
  std::printf("  %-30s", "  (min, max)");
  for (std::size_t i = 0; i < labels.size(); ++i)
    std::printf("%s%s %s", i ? "   " : " ", Ms(labels[i].Min).c_str(), Ms(labels[i].Max).c_str());
  std::printf("\n");
  PrintRow("picture's last rows on screen", Column(programs, &Program::Complete));
  PrintRow(wine ? "own CPU ms by then (threads)" : "own CPU ms by then (schedstat)", Column(programs, &Program::CpuMs));
  if (wine) PrintRow("wineserver CPU ms by then", Column(programs, &Program::ServerMs));
  const std::vector<Summary> pictures = Column(programs, &Program::Picture);
  if (scale == 2) {
    const std::vector<Summary> completes = Column(programs, &Program::Complete);
    // Indices by the order the programs were set up in: lumivel, lumivel@2x, baseline, floor.
    const auto ratios = [&](const char* what, const std::vector<Summary>& row, std::size_t over, std::size_t count) {
      std::printf("  %-55s", ("ratio of medians to the " + programs[over].Name + ", " + what + ":").c_str());
      for (std::size_t i = 0; i < count; ++i)
        std::printf("   %s %.2f", programs[i].Name.c_str(), row[i].Median / row[over].Median);
      std::printf("\n");
    };
    std::printf("\n");
    ratios("picture on screen", pictures, 2, 2);
    ratios("picture + label", labels, 2, 2);
    if (programs.size() == 4) {
      ratios("picture on screen", pictures, 3, 3);
      ratios("picture + label", labels, 3, 3);
    }
    std::printf("  lumivel / lumivel@2x, enlarging against reading the drawn file: picture %.2f, picture + label %.2f,"
                " last rows %.2f\n",
                pictures[0].Median / pictures[1].Median, labels[0].Median / labels[1].Median,
                completes[0].Median / completes[1].Median);
  } else {
    std::printf("\n  ratio of medians, picture on screen (lumivel / baseline):       %.2f\n",
                pictures[0].Median / pictures[1].Median);
    std::printf("  ratio of medians, picture + label (lumivel / baseline):        %.2f\n",
                labels[0].Median / labels[1].Median);
  }
  if (scale == 1 && programs.size() == 3) {
    std::printf("  ratio of medians to the floor, picture on screen:    lumivel %.2f   baseline %.2f\n",
                pictures[0].Median / pictures[2].Median, pictures[1].Median / pictures[2].Median);
    std::printf("  ratio of medians to the floor, picture + label:      lumivel %.2f   baseline %.2f\n",
                labels[0].Median / labels[2].Median, labels[1].Median / labels[2].Median);
  }
  if (slowProxy) {
    // Each wait costs two delays; the label's own request one more, on its way to the server.
    const double step = static_cast<double>(slowDelayUs - delayUs) / 1e3;
    std::printf("\n  round trips before the label, from picture + label at %.3f and %.3f ms each way"
                " (%d runs of each at the second):\n",
                static_cast<double>(delayUs) / 1e3, static_cast<double>(slowDelayUs) / 1e3, roundTripRuns);
    for (std::size_t i = 0; i < programs.size(); ++i) {
      const Summary slow = Summarize(programs[i].SlowLabel), waits = Summarize(programs[i].LoggedWaits);
      const double trips = ((slow.Median - labels[i].Median) / step - 1) / 2;
      std::printf("    %-10s median %s ms at the second delay: %5.2f round trips; counted in the proxy's log:"
                  " median %.1f (min %.0f, max %.0f)\n",
                  programs[i].Name.c_str(), Ms(slow.Median).c_str(), trips, waits.Median, waits.Min, waits.Max);
    }
    if (tripTrace)
      for (const Program& p : programs) {
        std::printf("\n  %s's waits before the label, in its first run at %.3f ms each way:\n", p.Name.c_str(),
                    static_cast<double>(slowDelayUs) / 1e3);
        for (const std::string& line : p.WaitTrace) {
          // The chunk's requests in words, a run of the same one as one name and its count.
          std::string codes = line.substr(line.rfind(' ') + 1) + ",", words, previous;
          int run = 0;
          const auto flush = [&] {
            if (run == 0) return;
            words += (words.empty() ? "" : ", ") + RequestName(screen.Get(), previous) +
                     (run > 1 ? " x" + std::to_string(run) : "");
          };
          for (std::size_t at = 0, comma; (comma = codes.find(',', at)) != std::string::npos; at = comma + 1) {
            const std::string code = codes.substr(at, comma - at);
            if (code == previous) {
              ++run;
              continue;
            }
            flush();
            previous = code;
            run = 1;
          }
          flush();
          std::printf("    %s%s\n", line.substr(0, line.rfind(' ') + 1).c_str(), words.c_str());
        }
      }
  }
  std::printf("\n  peak resident memory (VmHWM, kB)");
  for (std::size_t i = 0; i < programs.size(); ++i) {
    const Summary h = Summarize(programs[i].HwmKb);
    std::printf("%s%10s: median %8.0f  max %8.0f\n", i ? "                                   " : "  ",
                programs[i].Name.c_str(), h.Median, h.Max);
  }
  std::printf("\n  runs measured:");
  for (std::size_t i = 0; i < programs.size(); ++i)
    std::printf("%s %s %zu", i ? "," : "", programs[i].Name.c_str(), labels[i].N);
  std::printf("\n");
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
  if (!slowLog.empty()) {
    slowProxy.reset();
    unlink(slowLog.c_str());
  }
  if (resources) {
    const bool had = resources->HadBefore();
    resources.reset();
    std::printf("  RESOURCE_MANAGER %s\n", had ? "put back as it was" : "deleted");
  }
  return 0;
}
