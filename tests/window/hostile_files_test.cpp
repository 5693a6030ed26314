// Window tests: the real program against files that are not what they should be: devices, FIFOs
// and links in the place of its files, endless lines, a picture that claims too much, and an
// executable whose own path the system will not spell out.
#include "tests/window/splash_harness.h"

#include <X11/keysym.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "tests/support/bmp_writer.h"

namespace windowtest {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int Width = 200, Height = 150;
// What the program is built to: a tick every poll interval, each reading at most a status line.
constexpr auto PollInterval = 100ms;
constexpr std::uint64_t StatusLineBound = 64u << 10;
const std::string OpenAdvice = ".\n\nThe file path, its name, or its extension may be invalid or they don't exist.";

// Makes a file of `size` bytes that starts with `head` and holds zero bytes after it, without
// writing them: the file system keeps the rest as a hole.
void MakeSparse(const std::string& path, const std::string& head, std::uint64_t size) {
  { std::ofstream(path, std::ios::binary | std::ios::trunc) << head; }
  fs::resize_file(path, size);
}

// Bytes a process has read so far through read() and its kin, from /proc: what a tick costs in
// reading, counted exactly, where its time would depend on the machine's load.
std::uint64_t BytesRead(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  for (std::string key; io >> key;) {
    std::uint64_t value = 0;
    io >> value;
    if (key == "rchar:") return value;
  }
  return 0;
}

class HostileFilesTest : public SplashTest {
 protected:
  void StartWithPicture() {
    InstallIdleTarget();
    WritePicture("LumivelBackgroundPicture.bmp", Width, Height);
    StartAndWaitForWindow();
  }

  // Puts a link to `target` in the place of the status file in one step, as a target's rename
  // would, once the label shows a marker, and returns the band once it has changed from that.
  std::vector<std::uint32_t> LinkStatusFileTo(const std::string& target) {
    const auto marked = ShowMarker();
    const std::string link = WorkPath("waiting.tmp.link");
    EXPECT_EQ(symlink(target.c_str(), link.c_str()), 0);
    fs::rename(link, WorkPath("waiting.tmp"));
    return Changed(marked);
  }

  // Shows a marker text and returns the band once it does, so that the next change is seen
  // even when it looks like the text before the marker.
  std::vector<std::uint32_t> ShowMarker() {
    const auto before = Grab(LabelBand());
    ReportStatus("#### marker ####");
    const auto marked = Changed(before);
    EXPECT_FALSE(marked.empty()) << "the label never showed the marker";
    return marked;
  }

  // The label's band once it differs from `before`; empty if it never does.
  std::vector<std::uint32_t> Changed(const std::vector<std::uint32_t>& before) {
    return WaitForChange(LabelBand(), before).value_or(std::vector<std::uint32_t>());
  }

  // Starts the program and expects the main window, or a box, to come.
  void StartAndExpect(WindowKind kind) {
    Start();
    EXPECT_NE(WaitForWindow(kind), None);
  }

  // Waits until the program has read `count` more bytes than `before`: what its ticks on a device
  // that never ends read, so many ticks of it. False if it never does.
  bool WaitUntilRead(std::uint64_t before, std::uint64_t count) {
    const auto deadline = Clock::now() + Patience;
    while (BytesRead(pid_) < before + count) {
      if (Clock::now() >= deadline || !Running()) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }

  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    std::remove(WorkPath("waiting.tmp").c_str());
  }

  // Expects a box with exactly `text`, answers it, and expects the program to end with `status`.
  void ExpectBoxAndStatus(const std::string& text, int status) {
    const Window box = WaitForWindow(WindowKind::Dialog);
    ASSERT_NE(box, None);
    EXPECT_EQ(MessageText(box), text);
    PressKey(XK_Return);
    EXPECT_EQ(WaitForExit(), status);
  }
};

// --- The status file while the splash runs ---------------------------------------------------

TEST_F(HostileFilesTest, AStatusFileLinkedToTheZeroDeviceKeepsTheSplashTickingInBoundedMemory) {
  if (UnderWine()) GTEST_SKIP() << "Windows has no devices in a folder";
  StartWithPicture();
  const auto empty = BandFor("");
  const long before = MemoryKiB(pid_, "VmRSS");
  const std::uint64_t readBefore = BytesRead(pid_);
  EXPECT_EQ(LinkStatusFileTo("/dev/zero"), empty) << "zero bytes end the caption where they begin";
  EXPECT_TRUE(WaitUntilRead(readBefore, 10 * StatusLineBound)) << "ten ticks on the device";
  EXPECT_TRUE(Running());
  if (MeasuresMemory) {
    EXPECT_LT(MemoryKiB(pid_, "VmRSS") - before, 4 * 1024) << "KiB grown";
  }
  // Still ticking and repainting: the next status shows.
  const auto back = BandFor("Back to a plain file");
  EXPECT_NE(back, empty);
  LinkStatusFileTo("/dev/zero");
  ASSERT_EQ(std::remove(WorkPath("waiting.tmp").c_str()), 0);
  EXPECT_EQ(WaitForExit(), 0) << "ends once the status file is deleted (bench/ measures how soon)";
}

TEST_F(HostileFilesTest, AnEightGigabyteSparseStatusFileShowsItsFirstWordsAndEndsWhenDeleted) {
  StartWithPicture();
  const auto expected = BandFor("Sparse");
  const auto marked = ShowMarker();
  const std::string draft = WorkPath("waiting.tmp.big");
  MakeSparse(draft, "Sparse", std::uint64_t{8} << 30);
  const long before = MemoryKiB(pid_, "VmRSS");
  fs::rename(draft, WorkPath("waiting.tmp"));
  EXPECT_EQ(Changed(marked), expected);
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(Running());
  if (MeasuresMemory && !UnderWine()) {
    EXPECT_LT(MemoryKiB(pid_, "VmRSS") - before, 4 * 1024) << "KiB grown";
  }
  ASSERT_EQ(std::remove(WorkPath("waiting.tmp").c_str()), 0);
  EXPECT_EQ(WaitForExit(), 0) << "ends once the status file is deleted (bench/ measures how soon)";
}

TEST_F(HostileFilesTest, AFifoAsTheStatusFileIsAnEmptyLabelUntilItGoes) {
  if (UnderWine()) GTEST_SKIP() << "Windows has no FIFO in a folder";
  StartWithPicture();
  const auto empty = BandFor("");
  const auto marked = ShowMarker();
  const std::string draft = WorkPath("waiting.tmp.fifo");
  ASSERT_EQ(mkfifo(draft.c_str(), 0666), 0);
  fs::rename(draft, WorkPath("waiting.tmp"));
  EXPECT_EQ(Changed(marked), empty);
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(Running());
  ASSERT_EQ(std::remove(WorkPath("waiting.tmp").c_str()), 0);
  EXPECT_EQ(WaitForExit(), 0);
}

TEST_F(HostileFilesTest, ALeftoverFifoAsTheStatusFileCannotBeSavedAndThenEndsTheSplashWhenRemoved) {
  if (UnderWine()) GTEST_SKIP() << "Windows has no FIFO in a folder";
  InstallIdleTarget();
  WritePicture("LumivelBackgroundPicture.bmp", Width, Height);
  ASSERT_EQ(mkfifo(WorkPath("waiting.tmp").c_str(), 0666), 0);
  Start();
  const Window box = WaitForWindow(WindowKind::Dialog);
  ASSERT_NE(box, None) << "the box comes without waiting for a reader of the FIFO";
  EXPECT_EQ(MessageText(box), "The file could not be saved");
  PressKey(XK_Return);
  ASSERT_NE(WaitForWindow(WindowKind::Main), None);
  EXPECT_TRUE(WaitForWorkFile("target.log")) << "the target is still started";
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(Running());
  ASSERT_EQ(std::remove(WorkPath("waiting.tmp").c_str()), 0);
  EXPECT_EQ(WaitForExit(), 0);
}

// --- The long first line, unchanged, costs what a short one does --------------------------------

TEST_F(HostileFilesTest, AnUnchangedHundredMegabyteLineIsReadNoFurtherThanItsBoundEachTick) {
  if (UnderWine()) GTEST_SKIP() << "Wine's own reads on the program's behalf count in its process";
  StartWithPicture();
  std::string huge(100u << 20, 'W');
  BandFor(huge);
  huge.clear();
  const std::uint64_t before = BytesRead(pid_);
  const auto start = Clock::now();
  std::this_thread::sleep_for(1s);
  const std::uint64_t read = BytesRead(pid_) - before;
  // About one tick a poll interval of the time that actually passed, however long the machine
  // kept the test asleep, each reading the line's 64 KiB bound and little else; twice as many
  // and one more allow for late ticks and the X connection. Reading the whole line would be
  // 100 MiB a tick.
  const auto intervals = static_cast<std::uint64_t>((Clock::now() - start) / PollInterval);
  EXPECT_LT(read, (2 * intervals + 1) * StatusLineBound) << "bytes read in " << intervals << " poll intervals";
  EXPECT_TRUE(Running());
}

// --- The configuration ---------------------------------------------------------------------------

TEST_F(HostileFilesTest, AConfigurationWithAGigabyteFirstLineIsReadOnlyAsFarAsItsLinesCanMatter) {
  InstallIdleTarget();
  WritePicture("pic.bmp", Width, Height);
  // One line without a line feed: the picture's name before the first zero byte, and the
  // defaults for the rest.
  MakeSparse(WorkPath("LumivelConfiguration.cfg"), "pic.bmp", std::uint64_t{1} << 30);
  StartAndWaitForWindow();
  EXPECT_EQ(window_.Width, Width) << "the picture the first line names";
  EXPECT_EQ(ReadWorkFile("waiting.tmp"), "Loading . . .");
  EXPECT_TRUE(WaitForWorkFile("target.log")) << "the default target starts";
  if (!UnderWine()) {
    // The configuration's bound, the picture, fonts and the X connection: a few MiB at most,
    // where reading the line through would be a GiB.
    EXPECT_LT(BytesRead(pid_), std::uint64_t{16} << 20) << "bytes read by the time the window shows";
    if (MeasuresMemory) {
      EXPECT_LT(MemoryKiB(pid_, "VmHWM"), 32 * 1024) << "KiB at the peak";
    }
  }
}

TEST_F(HostileFilesTest, AConfigurationLinkedToTheZeroDeviceNamesNoPictureAtOnce) {
  if (UnderWine()) GTEST_SKIP() << "Windows has no devices in a folder";
  InstallIdleTarget();
  ASSERT_EQ(symlink("/dev/zero", WorkPath("LumivelConfiguration.cfg").c_str()), 0);
  StartAndExpect(WindowKind::Dialog);
  if (MeasuresMemory) {
    EXPECT_LT(MemoryKiB(pid_, "VmHWM"), 32 * 1024) << "KiB at the peak";
  }
  // Its first line is zero bytes: as a name, nothing.
  ExpectBoxAndStatus("Cannot open file " + OpenAdvice, 1);
  EXPECT_FALSE(WorkFileExists("target.log"));
}

TEST_F(HostileFilesTest, AFifoAsTheConfigurationIsAnEmptyOneAndNamesNoPicture) {
  if (UnderWine()) GTEST_SKIP() << "Windows has no FIFO in a folder";
  InstallIdleTarget();
  WritePicture("LumivelBackgroundPicture.bmp", Width, Height);
  ASSERT_EQ(mkfifo(WorkPath("LumivelConfiguration.cfg").c_str(), 0666), 0);
  StartAndExpect(WindowKind::Dialog);
  ExpectBoxAndStatus("Cannot open file " + OpenAdvice, 1);
}

// --- The picture ---------------------------------------------------------------------------------

TEST_F(HostileFilesTest, AFifoAsThePictureCannotBeOpenedAtOnce) {
  if (UnderWine()) GTEST_SKIP() << "Windows has no FIFO in a folder";
  InstallIdleTarget();
  WriteWorkFile("LumivelConfiguration.cfg", "pipe.bmp\nDemo.exe\nHello\n");
  ASSERT_EQ(mkfifo(WorkPath("pipe.bmp").c_str(), 0666), 0);
  StartAndExpect(WindowKind::Dialog);
  ExpectBoxAndStatus("Cannot open file pipe.bmp" + OpenAdvice, 1);
  EXPECT_FALSE(WorkFileExists("target.log"));
}

TEST_F(HostileFilesTest, AFiveKilobyteRlePictureClaiming16384SquareIsNotValid) {
  InstallIdleTarget();
  testsupport::BmpLayout l;
  l.width = 16384;
  l.height = 16384;
  l.bits = 8;
  l.compression = 1;
  l.colorsUsed = 1;
  l.beforePixels = {0x30, 0x20, 0x10, 0x00};
  for (int i = 0; i < 2500; ++i) l.pixels.insert(l.pixels.end(), {0x00, 0x00});
  l.pixels.insert(l.pixels.end(), {0x00, 0x01});
  const auto file = testsupport::AssembleBmp(l);
  ASSERT_LT(file.size(), 5200u);
  WriteWorkFile("LumivelBackgroundPicture.bmp", file);
  StartAndExpect(WindowKind::Dialog);
  if (MeasuresMemory && !UnderWine()) {
    EXPECT_LT(MemoryKiB(pid_, "VmHWM"), 32 * 1024) << "KiB at the peak";
  }
  ExpectBoxAndStatus("Bitmap image is not valid.", 1);
  EXPECT_FALSE(WorkFileExists("target.log"));
}

// A picture's RLE stream is read only until its pixels are done: a file that goes on for
// gigabytes after them (a hole, here) costs no more memory or reading than a short one.
TEST_F(HostileFilesTest, AnRlePictureInALongSparseFileIsReadOnlyAsFarAsItsPixels) {
  InstallIdleTarget();
  constexpr std::uint32_t Left = 0x2060C0, Right = 0xE0A020;
  testsupport::BmpLayout l;
  l.width = Width;
  l.height = Height;
  l.bits = 8;
  l.compression = 1;
  l.colorsUsed = 3;
  for (const std::uint32_t c : {0u, Left, Right})
    l.beforePixels.insert(l.beforePixels.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                                                 static_cast<std::uint8_t>(c >> 16), 0});
  for (int y = 0; y < Height; ++y)
    l.pixels.insert(l.pixels.end(), {Width / 2, 0x01, Width / 2, 0x02, 0x00, 0x00});
  const auto head = testsupport::AssembleBmp(l);
  constexpr std::uint64_t MiB = 1 << 20;
  for (const std::uint64_t size : {256 * MiB, 1024 * MiB, 64 * 1024 * MiB}) {
    SCOPED_TRACE(std::to_string(size / MiB) + " MiB");
    const std::string path = WorkPath("LumivelBackgroundPicture.bmp");
    WriteWorkFile("LumivelBackgroundPicture.bmp", head);
    std::error_code refused;
    fs::resize_file(path, size, refused);
    if (refused) GTEST_SKIP() << "the file system makes no " << size / MiB << " MiB file: " << refused.message();
    // An end of bitmap as the last two bytes, so the file is valid to its end.
    {
      std::fstream end(path, std::ios::binary | std::ios::in | std::ios::out);
      end.seekp(static_cast<std::streamoff>(size - 1));
      end.put(0x01);
    }
    ASSERT_NO_FATAL_FAILURE(StartAndWaitForWindow());
    const auto pixels = Grab({window_.X, window_.Y, Width, Height - 20});
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixels[Width / 4], Left);
    EXPECT_EQ(pixels[3 * Width / 4], Right);
    if (MeasuresMemory && !UnderWine()) {
      EXPECT_LT(MemoryKiB(pid_, "VmHWM"), 48 * 1024) << "KiB at the peak";
      EXPECT_LT(BytesRead(pid_), 32 * MiB) << "bytes read";
    }
    Stop();
    // The next start's window must not be mistaken for this one's.
    const auto deadline = Clock::now() + Patience;
    while (FindWindow(WindowKind::Main) != None && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
  }
}

// --- A leftover link as the status file --------------------------------------------------------

TEST_F(HostileFilesTest, ALeftoverLinkAsTheStatusFileIsReplacedAndWhatItNamesIsUntouched) {
  // Wine shows a Unix link to a Windows program as the file it names, with no reparse point to
  // see, and cannot make a Windows one: the link is out of the program's sight there.
  if (UnderWine()) GTEST_SKIP() << "Wine shows no Unix link to a Windows program as a link";
  InstallIdleTarget();
  WritePicture("LumivelBackgroundPicture.bmp", Width, Height);
  WriteWorkFile("precious.txt", "keep me\n");
  ASSERT_EQ(symlink("precious.txt", WorkPath("waiting.tmp").c_str()), 0);
  StartAndWaitForWindow();
  EXPECT_EQ(ReadWorkFile("precious.txt"), "keep me\n");
  struct stat st;
  ASSERT_EQ(lstat(WorkPath("waiting.tmp").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode)) << "a plain file now";
  EXPECT_EQ(ReadWorkFile("waiting.tmp"), "Loading . . .");
  ASSERT_EQ(std::remove(WorkPath("waiting.tmp").c_str()), 0);
  EXPECT_EQ(WaitForExit(), 0);
  EXPECT_EQ(ReadWorkFile("precious.txt"), "keep me\n");
}

// --- The executable's own path -----------------------------------------------------------------

// A target in the current directory that would run if the splash looked there: it must not.
void InstallDecoy(const std::string& path) {
  std::ofstream script(path);
  script << "#!/bin/sh\necho ran > decoy.log\n";
  script.close();
  chmod(path.c_str(), 0755);
}

TEST_F(HostileFilesTest, WithoutProcTheTargetBesideTheProgramStillStarts) {
  if (UnderWine()) GTEST_SKIP() << "the Windows program asks Windows, not /proc";
  InstallIdleTarget();
  InstallDecoy(WorkPath("Demo.exe"));
  WritePicture("LumivelBackgroundPicture.bmp", Width, Height);
  const std::string exe = AppDir() + "/" + ProgramName();
  const std::string work = WorkDir();
  const std::string log = WorkPath("stderr.log");
  pid_ = fork();
  if (pid_ == 0) {
    // A mount namespace of its own, with an empty file system over /proc.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
      _exit(126);
    if (chdir(work.c_str()) != 0) _exit(127);
    const int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) dup2(err, 2);
    execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const Window window = WaitForWindow(WindowKind::Main);
  if (window == None && WaitForExit(100ms) == 126) GTEST_SKIP() << "no mount namespace here (needs root)";
  ASSERT_NE(window, None);
  ASSERT_TRUE(WaitForWorkFile("target.log"));
  EXPECT_NE(ReadWorkFile("target.log").find("arg:" + AppDir() + "/Demo.exe\n"), std::string::npos)
      << ReadWorkFile("target.log");
  EXPECT_FALSE(WorkFileExists("decoy.log"));
}

// Runs `make` in a child whose current directory is Depth folders of 200 characters below
// `top`, deeper than any full path the system will spell out, and answers what it returned.
const std::string LongName(200, 'd');
constexpr int Depth = 22;

bool InDeepFolder(const std::string& top, const std::function<bool()>& make) {
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(top.c_str()) != 0) _exit(1);
    for (int i = 0; i < Depth; ++i)
      if ((mkdir(LongName.c_str(), 0755) != 0 && errno != EEXIST) || chdir(LongName.c_str()) != 0) _exit(1);
    _exit(make() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(HostileFilesTest, AProgramPathLongerThanTheSystemSpellsOutStillFindsItsTarget) {
  if (UnderWine()) GTEST_SKIP() << "the Windows program asks Windows, not /proc";
  InstallIdleTarget();
  WritePicture("LumivelBackgroundPicture.bmp", Width, Height);
  const std::string top = WorkPath("deep");
  fs::create_directories(top);
  const std::string app = AppDir(), work = WorkDir();
  ASSERT_TRUE(InDeepFolder(top, [&] {
    std::error_code error;
    fs::create_directories("app/", error);
    fs::create_directories("work/", error);
    fs::copy_file(app + "/" + ProgramName(), "app/" + ProgramName(), error);
    fs::copy_file(app + "/Demo.exe", "app/Demo.exe", error);
    fs::copy_file(work + "/LumivelBackgroundPicture.bmp", "work/LumivelBackgroundPicture.bmp", error);
    InstallDecoy("work/Demo.exe");
    return !error;
  }));
  const std::string log = WorkPath("stderr.log");
  const std::string relative = "../app/" + ProgramName();
  pid_ = fork();
  if (pid_ == 0) {
    if (chdir(top.c_str()) != 0) _exit(127);
    for (int i = 0; i < Depth; ++i)
      if (chdir(LongName.c_str()) != 0) _exit(127);
    if (chdir("work") != 0) _exit(127);
    const int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) dup2(err, 2);
    execl(relative.c_str(), relative.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_NE(WaitForWindow(WindowKind::Main), None);
  // The target ran from the program's own folder, and the decoy did not. Only a child that
  // walks down can look there; it answers by its exit status.
  bool started = false;
  for (int i = 0; i < 200 && !started; ++i) {
    std::this_thread::sleep_for(10ms);
    started = InDeepFolder(top, [] { return access("work/target.log", F_OK) == 0; });
  }
  EXPECT_TRUE(started);
  EXPECT_FALSE(InDeepFolder(top, [] { return access("work/decoy.log", F_OK) == 0; }));
  Stop();
  // The targets record their pid in the deep folder; stop them, then remove what no full path
  // can name.
  InDeepFolder(top, [] {
    std::ifstream pids("work/target.pid");
    for (pid_t target; pids >> target;) kill(target, SIGKILL);
    return true;
  });
  EXPECT_EQ(std::system(("rm -rf '" + top + "'").c_str()), 0);
}

}  // namespace
}  // namespace windowtest
