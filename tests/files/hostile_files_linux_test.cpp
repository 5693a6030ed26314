// Tests of the files layer against names that are not plain files: devices, FIFOs and symbolic
// links in the place of the status file and the configuration. Linux only: Windows has no FIFO
// or device in a folder, and its links are tested with the os layer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <gmock/gmock.h>

#include "files/configuration.h"
#include "files/line_bounds.h"
#include "files/status_file.h"
#include "tests/files/recording_view.h"
#include "tests/files/temp_dir_fixture.h"

namespace files_test {
namespace {

using files::PollResult;
using files::PollStatusFile;
using files::StatusLineBound;
using files::WriteStatusFile;
using ::testing::ElementsAre;

const char* const Status = "waiting.tmp";
const char* const Config = "LumivelConfiguration.cfg";
const std::string CouldNotSave = "message:The file could not be saved";
// The bytes the process read besides the call's own: the reading of the count itself.
constexpr std::uint64_t CountingSlack = 4096;

// The bytes this process has read so far, all its threads together, from /proc/self/io.
std::uint64_t BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  ADD_FAILURE() << "no rchar in /proc/self/io";
  return 0;
}

// Runs `call` on a thread of its own and waits for it to return. A call that blocks (an open or a
// read waiting for a writer that never comes) ends the test program with a message instead of
// hanging it; the wait is generous, since only a blocked call lasts that long.
void RunToItsEnd(const std::function<void()>& call, const char* what) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> returned = done->get_future();
  std::thread([call, done] {
    call();
    done->set_value();
  }).detach();
  if (returned.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    std::fprintf(stderr, "%s blocked: it never returned\n", what);
    std::fflush(stderr);
    std::_Exit(1);
  }
}

// Runs `call` to its end, and answers how many bytes it read.
std::uint64_t BytesReadBy(const std::function<void()>& call, const char* what) {
  const std::uint64_t before = BytesReadSoFar();
  RunToItsEnd(call, what);
  return BytesReadSoFar() - before;
}

void MakeFifo(const char* name) { ASSERT_EQ(mkfifo(name, 0666), 0) << name; }
void MakeLink(const char* target, const char* name) { ASSERT_EQ(symlink(target, name), 0) << name; }

// A writer that holds the FIFO open and never writes, for as long as it lives.
class FifoWriter {
 public:
  explicit FifoWriter(const char* name) : fd_(open(name, O_WRONLY | O_NONBLOCK)) {}
  ~FifoWriter() {
    if (fd_ >= 0) close(fd_);
  }
  bool Holding() const { return fd_ >= 0; }

 private:
  int fd_;
};

class HostileStatusFileTest : public TempDirTest {
 protected:
  // One tick, which must return, having read no more than a status line's bound.
  std::vector<std::string> Tick(PollResult expected) {
    RecordingView view;
    PollResult got = PollResult::KeepWaiting;
    const std::uint64_t read = BytesReadBy([&] { got = PollStatusFile(view); }, "the tick");
    EXPECT_EQ(got, expected);
    EXPECT_LE(read, files::StatusFileReadBound + CountingSlack);
    return view.Events;
  }
};

TEST_F(HostileStatusFileTest, ALinkToTheZeroDeviceShowsWhatLiesBeforeItsFirstZeroByteEveryTick) {
  MakeLink("/dev/zero", Status);
  for (int tick = 0; tick < 3; ++tick)
    EXPECT_THAT(Tick(PollResult::KeepWaiting), ElementsAre("caption:" + std::string(StatusLineBound, '\0')));
  ASSERT_EQ(unlink(Status), 0);
  EXPECT_THAT(Tick(PollResult::StatusFileGone), ElementsAre("polling:off"));
}

TEST_F(HostileStatusFileTest, AFifoWithoutAWriterIsAnEmptyStatusLine) {
  MakeFifo(Status);
  EXPECT_THAT(Tick(PollResult::KeepWaiting), ElementsAre("caption:"));
}

TEST_F(HostileStatusFileTest, AFifoWhoseWriterSaysNothingIsAnEmptyStatusLine) {
  MakeFifo(Status);
  // The writer can open only once someone reads; the probe's own open is that reader.
  const int reader = open(Status, O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  FifoWriter writer(Status);
  close(reader);
  ASSERT_TRUE(writer.Holding());
  EXPECT_THAT(Tick(PollResult::KeepWaiting), ElementsAre("caption:"));
}

TEST_F(HostileStatusFileTest, WritingOverAFifoSaysItCouldNotBeSavedWithoutWaitingForAReader) {
  MakeFifo(Status);
  RecordingView view;
  RunToItsEnd([&] { WriteStatusFile("Loading", view); }, "writing the status file");
  EXPECT_THAT(view.Events, ElementsAre(CouldNotSave));
  struct stat st;
  ASSERT_EQ(lstat(Status, &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

struct LinkCase {
  const char* Name;
  std::function<void()> Prepare;  // makes "waiting.tmp" a link, and what it points to
  const char* Pointee;            // must be as it was afterwards, or still missing
  const char* PointeeBytes;       // nullptr: must not exist
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.Name; }

class StatusFileLinkTest : public TempDirTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(StatusFileLinkTest, TheLinkIsReplacedByAPlainFileAndWhatItNamesIsLeftAlone) {
  GetParam().Prepare();
  RecordingView view;
  WriteStatusFile("Loading . . .", view);
  EXPECT_THAT(view.Events, ::testing::IsEmpty());
  struct stat st;
  ASSERT_EQ(lstat(Status, &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(ReadBytes(Status), "Loading . . .");
  if (GetParam().PointeeBytes != nullptr) {
    EXPECT_EQ(ReadBytes(GetParam().Pointee), GetParam().PointeeBytes);
  } else {
    EXPECT_NE(access(GetParam().Pointee, F_OK), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, StatusFileLinkTest,
    ::testing::Values(LinkCase{"ToAnotherFile",
                               [] {
                                 WriteBytes("precious.txt", "keep me\n");
                                 MakeLink("precious.txt", Status);
                               },
                               "precious.txt", "keep me\n"},
                      LinkCase{"ToAReadOnlyFile",
                               [] {
                                 WriteBytes("precious.txt", "keep me\n");
                                 MakeReadOnly("precious.txt");
                                 MakeLink("precious.txt", Status);
                               },
                               "precious.txt", "keep me\n"},
                      LinkCase{"ToNothing", [] { MakeLink("created-elsewhere.txt", Status); }, "created-elsewhere.txt",
                               nullptr},
                      LinkCase{"ToALink",
                               [] {
                                 WriteBytes("precious.txt", "keep me\n");
                                 MakeLink("precious.txt", "middle");
                                 MakeLink("middle", Status);
                               },
                               "precious.txt", "keep me\n"}),
    [](const ::testing::TestParamInfo<LinkCase>& p) { return std::string(p.param.Name); });

struct DeviceConfigCase {
  const char* Name;
  std::function<void()> Prepare;
  std::string Picture;
  std::string Target;
  std::string Status;
};

void PrintTo(const DeviceConfigCase& c, std::ostream* os) { *os << c.Name; }

class DeviceConfigurationTest : public TempDirTest, public ::testing::WithParamInterface<DeviceConfigCase> {};

TEST_P(DeviceConfigurationTest, IsReadOnlyAsFarAsItsLinesCanMatter) {
  GetParam().Prepare();
  files::SplashSettings settings;
  RecordingView view;
  const std::uint64_t read = BytesReadBy([&] { files::ApplyConfigurationFile(settings, view); }, "reading the configuration");
  EXPECT_LE(read, files::ConfigurationReadBound + CountingSlack);
  EXPECT_EQ(settings.PictureFile, GetParam().Picture);
  EXPECT_EQ(settings.TargetProgram, GetParam().Target);
  EXPECT_EQ(settings.StatusText, GetParam().Status);
  EXPECT_THAT(view.Events, ElementsAre("caption:" + GetParam().Status));
}

const files::SplashSettings Defaults;

// The zero device is one endless line without a line feed: the first value takes a path's worth
// of zero bytes, and the read bound ends the data before any second line.
INSTANTIATE_TEST_SUITE_P(
    Table, DeviceConfigurationTest,
    ::testing::Values(DeviceConfigCase{"ALinkToTheZeroDevice", [] { MakeLink("/dev/zero", Config); },
                                       std::string(files::PathLineBound, '\0'), Defaults.TargetProgram,
                                       Defaults.StatusText},
                      // A FIFO holds nothing yet: read as it stands, it is an empty file.
                      DeviceConfigCase{"AFifo", [] { MakeFifo(Config); }, "", Defaults.TargetProgram,
                                       Defaults.StatusText}),
    [](const ::testing::TestParamInfo<DeviceConfigCase>& p) { return std::string(p.param.Name); });

}  // namespace
}  // namespace files_test
