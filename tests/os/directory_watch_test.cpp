// Tests of the change notices for one file of the current directory: what is a change and what
// is not, on the real file system.
#ifdef _WIN32
#include <windows.h>
// <windows.h> turns ReplaceFile into ReplaceFileA, which would rename the one tested here.
#undef ReplaceFile
#else
#include <poll.h>
#endif

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "os/directory_watch.h"
#include "os/file.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

// Whether the watch reports a change within `wait`. Notices may come asynchronously (Windows),
// so a "no" is only a "no" after waiting.
bool ChangeWithin(os::DirectoryWatch& watch, std::chrono::milliseconds wait) {
  const auto end = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (watch.TakeChanges()) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
#ifdef _WIN32
    WaitForSingleObject(reinterpret_cast<HANDLE>(watch.Handle()), static_cast<DWORD>(left.count()));
#else
    pollfd ready{static_cast<int>(watch.Handle()), POLLIN, 0};
    poll(&ready, 1, static_cast<int>(left.count()));
#endif
  }
}

void Write(const std::string& name, const std::string& text) {
  const os::File file = os::CreateOrTruncate(name);
  ASSERT_TRUE(file && file.WriteAll(text.data(), text.size()));
}

struct NoticeCase {
  const char* name;
  std::function<void()> act;
  bool change;
};

void PrintTo(const NoticeCase& c, std::ostream* out) { *out << c.name; }

class DirectoryWatchTest : public testsupport::TempDirTest, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(DirectoryWatchTest, ReportsWhatChangesTheFileAndNothingElse) {
  Write("waiting.tmp", "Loading");
  Write("other.txt", "x");
  os::DirectoryWatch watch("waiting.tmp");
  ASSERT_TRUE(watch) << "the test's folder gives notices";
  ASSERT_FALSE(ChangeWithin(watch, 50ms)) << "what happened before the watch is not reported";
  GetParam().act();
  EXPECT_EQ(ChangeWithin(watch, GetParam().change ? 2000ms : 200ms), GetParam().change);
  EXPECT_FALSE(ChangeWithin(watch, 100ms)) << "one change is reported once";
}

INSTANTIATE_TEST_SUITE_P(
    Notices, DirectoryWatchTest,
    ::testing::Values(
        // The splash's own poll: two probes for update and one read, none of which writes.
        NoticeCase{"ProbedForUpdate", [] { os::OpenForUpdate("waiting.tmp"); }, false},
        NoticeCase{"Read",
                   [] {
                     char buffer[16];
                     os::OpenForReading("waiting.tmp").Read(buffer, sizeof buffer);
                   },
                   false},
        NoticeCase{"Rewritten", [] { Write("waiting.tmp", "Step 2"); }, true},
        NoticeCase{"RenamedOnto",
                   [] {
                     Write("waiting.tmp.new", "Step 2");
                     ASSERT_TRUE(os::ReplaceFile("waiting.tmp.new", "waiting.tmp"));
                   },
                   true},
        NoticeCase{"Deleted", [] { std::remove("waiting.tmp"); }, true},
        NoticeCase{"RenamedAway", [] { std::rename("waiting.tmp", "gone.tmp"); }, true},
        NoticeCase{"MadeReadOnly", [] { testsupport::MakeReadOnly("waiting.tmp"); }, true},
        NoticeCase{"AnotherFileRewritten", [] { Write("other.txt", "y"); }, false},
        NoticeCase{"AnotherFileDeleted", [] { std::remove("other.txt"); }, false}),
    [](const ::testing::TestParamInfo<NoticeCase>& info) { return std::string(info.param.name); });

#ifndef _WIN32
// A writer that truncates and then writes is read once it has finished: the close after the
// writing is the change, not each write. (Windows tells of no close, so there each write is.)
class DirectoryWatchWriterTest : public testsupport::TempDirTest {};

TEST_F(DirectoryWatchWriterTest, AWriteIsAChangeOnlyOnceTheWriterCloses) {
  Write("waiting.tmp", "Loading");
  os::DirectoryWatch watch("waiting.tmp");
  os::File writer = os::CreateOrTruncate("waiting.tmp");
  ASSERT_TRUE(writer.WriteAll("Step", 4));
  EXPECT_FALSE(ChangeWithin(watch, 100ms)) << "truncated and half written, still open";
  // An update probe's close while the writer is at work says nothing of the writer.
  os::OpenForUpdate("waiting.tmp");
  ASSERT_TRUE(writer.WriteAll(" 2", 2));
  writer.Close();
  EXPECT_TRUE(ChangeWithin(watch, 2000ms));
  EXPECT_FALSE(ChangeWithin(watch, 100ms));
}

// The name is followed, not the file it stood for at first: after a rename onto it, writes to
// the new file are changes and writes to the old one, now under another name, are not.
TEST_F(DirectoryWatchWriterTest, FollowsTheNameAcrossReplacements) {
  Write("waiting.tmp", "Loading");
  os::DirectoryWatch watch("waiting.tmp");
  ASSERT_TRUE(std::rename("waiting.tmp", "old.tmp") == 0);
  EXPECT_TRUE(ChangeWithin(watch, 2000ms)) << "renamed away";
  Write("old.tmp", "not ours");
  EXPECT_FALSE(ChangeWithin(watch, 100ms)) << "the file that was renamed away";
  Write("waiting.tmp.new", "Step 2");
  ASSERT_TRUE(os::ReplaceFile("waiting.tmp.new", "waiting.tmp"));
  EXPECT_TRUE(ChangeWithin(watch, 2000ms)) << "renamed onto";
  Write("waiting.tmp", "Step 3");
  EXPECT_TRUE(ChangeWithin(watch, 2000ms)) << "the new file rewritten";
}

// Writing to other files of the directory, as a target writing its log there does all the
// time, does not even wake the loop.
TEST_F(DirectoryWatchWriterTest, WritesToOtherFilesWakeNobody) {
  Write("waiting.tmp", "Loading");
  Write("app.log", "");
  os::DirectoryWatch watch("waiting.tmp");
  for (int i = 0; i < 100; ++i) Write("app.log", "line " + std::to_string(i));
  pollfd ready{static_cast<int>(watch.Handle()), POLLIN, 0};
  EXPECT_EQ(poll(&ready, 1, 0), 0);
}
#endif

}  // namespace
