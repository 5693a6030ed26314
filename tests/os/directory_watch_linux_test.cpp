// Tests of the change notices, Linux only: inotify tells of a writer's close, so a write is a
// change once the writer has finished, and a descriptor that is not readable wakes no loop.
#include <chrono>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "os/directory_watch.h"
#include "os/file.h"
#include "os/wait.h"
#include "tests/os/notices.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using notices::ChangeComes;
using notices::ChangeWithin;
using notices::Write;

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
  EXPECT_TRUE(ChangeComes(watch));
  EXPECT_FALSE(ChangeWithin(watch, 100ms));
}

// The name is followed, not the file it stood for at first: after a rename onto it, writes to
// the new file are changes and writes to the old one, now under another name, are not.
TEST_F(DirectoryWatchWriterTest, FollowsTheNameAcrossReplacements) {
  Write("waiting.tmp", "Loading");
  os::DirectoryWatch watch("waiting.tmp");
  ASSERT_TRUE(std::rename("waiting.tmp", "old.tmp") == 0);
  EXPECT_TRUE(ChangeComes(watch)) << "renamed away";
  Write("old.tmp", "not ours");
  EXPECT_FALSE(ChangeWithin(watch, 100ms)) << "the file that was renamed away";
  Write("waiting.tmp.new", "Step 2");
  ASSERT_TRUE(os::RenameOnto("waiting.tmp.new", "waiting.tmp"));
  EXPECT_TRUE(ChangeComes(watch)) << "renamed onto";
  Write("waiting.tmp", "Step 3");
  EXPECT_TRUE(ChangeComes(watch)) << "the new file rewritten";
}

// Writing to other files of the directory, as a target writing its log there does all the
// time, does not even wake the loop.
TEST_F(DirectoryWatchWriterTest, WritesToOtherFilesWakeNobody) {
  Write("waiting.tmp", "Loading");
  Write("app.log", "");
  os::DirectoryWatch watch("waiting.tmp");
  for (int i = 0; i < 100; ++i) Write("app.log", "line " + std::to_string(i));
  const auto ready = os::WaitForHandles({watch.Handle()}, 0ms);
  ASSERT_TRUE(ready);
  EXPECT_TRUE(ready->empty());
}
}  // namespace
