// Tests of following a started program to its end. Linux only: the targets are shell scripts.
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "os/desktop.h"
#include "os/process.h"
#include "tests/support/temp_dir.h"

namespace {

// One way a started script can end. BySignal says whether Code is a signal number or an exit
// status, and Described is the text os::Describe must give for that end.
struct EndCase {
  const char* Name;
  const char* Script;
  bool BySignal;
  std::uint32_t Code;
  const char* Described;
};

// With this, gtest names a failing parameter by its Name alone, not by a dump of its bytes.
void PrintTo(const EndCase& c, std::ostream* out) { *out << c.Name; }

void WriteScript(const std::string& name, const std::string& body) {
  // The ofstream temporary is flushed and closed at the end of this statement, so the script is
  // complete before chmod makes it executable.
  std::ofstream(name) << "#!/bin/sh\n" << body << "\n";
  chmod(name.c_str(), 0755);
}

// Starts the executable `file` and follows it.
os::Process Follow(const std::string& file) {
  // An unexpected result is recorded as a failure, but the function still returns whatever Program
  // holds, so callers check it with ASSERT_TRUE.
  os::Opened opened = os::OpenWithDesktop(file, true);
  EXPECT_EQ(opened.Result, os::OpenResult::Started) << file;
  return std::move(opened.Program);
}

// Waits on the handle as the message loop does, then asks.
std::optional<os::ProcessEnd> AwaitEnd(os::Process& process) {
  // The wait handle is polled as a file descriptor with a 10000 ms limit. A target that never ends
  // yields nullopt and fails the test instead of hanging it.
  pollfd ready{static_cast<int>(process.WaitHandle()), POLLIN, 0};
  if (poll(&ready, 1, 10000) != 1) return std::nullopt;
  return process.Ended();
}

class ProcessEndTest : public testsupport::TempDirTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ProcessEndTest, IsReportedAsItHappened) {
  WriteScript("target", GetParam().Script);
  os::Process started = Follow("./target");
  ASSERT_TRUE(started);
  ASSERT_NE(started.WaitHandle(), os::Process::Invalid) << "this kernel has pidfds";
  const auto end = AwaitEnd(started);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->BySignal, GetParam().BySignal);
  EXPECT_EQ(end->Code, GetParam().Code);
  EXPECT_EQ(os::Describe(*end), GetParam().Described);
  // Ended() is asked a second time after it already reported. For example, "exit 3" must give Code
  // 3 again.
  EXPECT_EQ(started.Ended()->Code, GetParam().Code) << "asking again gives the same answer";
}

// The signal cases have the shell kill itself with $$, so Code is the signal number itself, such
// as SIGSEGV, not an exit status.
INSTANTIATE_TEST_SUITE_P(
    Target, ProcessEndTest,
    ::testing::Values(EndCase{"ExitsZero", "exit 0", false, 0, "exit status 0"},
                      EndCase{"ExitsThree", "exit 3", false, 3, "exit status 3"},
                      EndCase{"ExitsTwoHundredFiftyFive", "exit 255", false, 255, "exit status 255"},
                      EndCase{"Segfaults", "kill -SEGV $$", true, SIGSEGV, "SIGSEGV"},
                      EndCase{"IsKilled", "kill -KILL $$", true, SIGKILL, "SIGKILL"}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.Name); });

class FollowTest : public testsupport::TempDirTest {};

TEST_F(FollowTest, ARunningProgramHasNotEnded) {
  // exec replaces the shell with sleep, so the followed process stays alive for 5 seconds. Ended()
  // is then empty, and poll with a zero timeout returns 0.
  WriteScript("target", "exec sleep 5");
  os::Process started = Follow("./target");
  ASSERT_TRUE(started);
  EXPECT_FALSE(started.Ended());
  pollfd ready{static_cast<int>(started.WaitHandle()), POLLIN, 0};
  EXPECT_EQ(poll(&ready, 1, 0), 0) << "its handle is not ready";
}

// A caller that ignores SIGCHLD would have the kernel throw the status away.
TEST_F(FollowTest, TheStatusIsKeptEvenWhenTheCallerIgnoredChildren) {
  struct sigaction previous;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  // The previous SIGCHLD action is saved so it can be put back once the wait is over.
  sigaction(SIGCHLD, &ignore, &previous);
  WriteScript("target", "exit 7");
  os::Process started = Follow("./target");
  ASSERT_TRUE(started);
  const auto end = AwaitEnd(started);
  // The previous action is restored right after the wait and before the result is checked.
  sigaction(SIGCHLD, &previous, nullptr);
  ASSERT_TRUE(end);
  EXPECT_EQ(os::Describe(*end), "exit status 7");
}

TEST_F(FollowTest, ADocumentIsNotFollowed) {
  std::ofstream("notes.txt") << "a document\n";
  // Opened or not, depending on the desktop.
  EXPECT_FALSE(os::OpenWithDesktop("notes.txt", true).Program);
}

TEST_F(FollowTest, AFailedStartLeavesNothingToFollow) {
  // The file starts with the executable magic byte but is not a real program. The start fails,
  // which must show as AccessDenied with no Program.
  std::ofstream("target") << "\x7f" "ELF but not really\n";
  chmod("target", 0755);
  const os::Opened opened = os::OpenWithDesktop("./target", true);
  EXPECT_EQ(opened.Result, os::OpenResult::AccessDenied);
  EXPECT_FALSE(opened.Program);
}

}  // namespace
