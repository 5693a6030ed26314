// Tests of the os layer's opens against FIFOs and the executable's path without /proc. Linux only:
// Windows keeps no FIFO in a folder, and finds its own path without a file system.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "os/file.h"
#include "os/path.h"

namespace {

struct FifoCase {
  const char* Name;
  std::function<os::File(const std::string&)> Open;
  bool Opens;
};

void PrintTo(const FifoCase& c, std::ostream* os) { *os << c.Name; }

class FifoTest : public ::testing::TestWithParam<FifoCase> {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("lumivel-fifo-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    fifo_ = (dir_ / "fifo").string();
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0666), 0);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
  std::string fifo_;
};

// None waits for the other end; only the opens that may take any file keep a FIFO. An open that
// waited would wait for ever, so the test gives it a loaded machine's patience and then opens the
// other end itself, which lets it go.
TEST_P(FifoTest, AnswersWithoutAnyoneAtTheOtherEnd) {
  std::promise<os::File> opened;
  std::future<os::File> answer = opened.get_future();
  std::thread opener([&] { opened.set_value(GetParam().Open(fifo_)); });
  const bool answered = answer.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  int otherEnd = -1;
  if (!answered) otherEnd = open(fifo_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  opener.join();
  if (otherEnd >= 0) close(otherEnd);
  ASSERT_TRUE(answered) << "the open waited for the other end";
  const os::File file = answer.get();
  EXPECT_EQ(static_cast<bool>(file), GetParam().Opens);
  if (file) {
    char byte;
    EXPECT_LE(file.Read(&byte, 1), 0) << "nothing to read, and no wait for it";
  }
  struct stat st;
  ASSERT_EQ(lstat(fifo_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "left as it was";
}

INSTANTIATE_TEST_SUITE_P(Table, FifoTest,
                         ::testing::Values(FifoCase{"ReadingDenyWritersRefusesIt", os::OpenForReadingDenyWriters, false},
                                           FifoCase{"ReadingTakesIt", os::OpenForReading, true},
                                           FifoCase{"UpdateTakesIt", os::OpenForUpdate, true},
                                           FifoCase{"CreateOrTruncateRefusesIt", os::CreateOrTruncate, false}),
                         [](const ::testing::TestParamInfo<FifoCase>& p) { return std::string(p.param.Name); });

// In a child with a mount namespace of its own, /proc hidden under an empty file system: the
// path must come out the same as with /proc.
TEST(ExecutablePathWithoutProcTest, IsTheSameFile) {
  const std::string withProc = os::ExecutablePath();
  ASSERT_FALSE(withProc.empty());
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
      _exit(2);
    if (access("/proc/self/exe", F_OK) == 0) _exit(3);
    const std::string path = os::ExecutablePath();
    const ssize_t put = write(fds[1], path.data(), path.size());
    _exit(put == static_cast<ssize_t>(path.size()) ? 0 : 4);
  }
  close(fds[1]);
  std::string got;
  char chunk[512];
  for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;) got.append(chunk, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no mount namespace here (needs root)";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(got, withProc);
}

}  // namespace
