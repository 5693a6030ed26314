// Tests of the change notices for one file of the current directory: what is a change and what
// is not, on the real file system.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "os/directory_watch.h"
#include "os/file.h"
#include "tests/os/notices.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using notices::ChangeComes;
using notices::ChangeWithin;
using notices::Write;

// Act runs after the watch is set up; Change says whether it must be reported.
struct NoticeCase {
  const char* Name;
  std::function<void()> Act;
  bool Change;
};

void PrintTo(const NoticeCase& c, std::ostream* out) { *out << c.Name; }

class DirectoryWatchTest : public testsupport::TempDirTest, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(DirectoryWatchTest, ReportsWhatChangesTheFileAndNothingElse) {
  Write("waiting.tmp", "Loading");
  Write("other.txt", "x");
  // Both files are written before the watch exists, so their creation must not show up as a
  // change.
  os::DirectoryWatch watch("waiting.tmp");
  ASSERT_TRUE(watch) << "the test's folder gives notices";
  // A short wait suffices here, since anything pending from before the watch would already be
  // there.
  ASSERT_FALSE(ChangeWithin(watch, 50ms)) << "what happened before the watch is not reported";
  GetParam().Act();
  // A change that must come may take up to the full patience; an absent one is only judged after
  // 200 ms, since notices may arrive late.
  if (GetParam().Change) {
    EXPECT_TRUE(ChangeComes(watch));
  } else {
    EXPECT_FALSE(ChangeWithin(watch, 200ms));
  }
  // After the change has been taken, or none came, nothing more follows: one act gives at most one
  // notice.
  EXPECT_FALSE(ChangeWithin(watch, 100ms)) << "one change is reported once";
}

INSTANTIATE_TEST_SUITE_P(
    Notices, DirectoryWatchTest,
    ::testing::Values(
        // The splash's own poll: two probes for update and one read, none of which writes.
        NoticeCase{"ProbedForUpdate", [] { os::OpenForUpdate("waiting.tmp"); }, false},
        NoticeCase{"Read",
                   [] {
                     // Only the open and the read matter here; whatever the read returns is left
                     // unchecked.
                     char buffer[16];
                     os::OpenForReading("waiting.tmp").Read(buffer, sizeof buffer);
                   },
                   false},
        NoticeCase{"Rewritten", [] { Write("waiting.tmp", "Step 2"); }, true},
        NoticeCase{"RenamedOnto",
                   [] {
                     // Replacing the file under the watched name is a change, even though nothing
                     // writes to that name after the watch starts.
                     Write("waiting.tmp.new", "Step 2");
                     ASSERT_TRUE(os::RenameOnto("waiting.tmp.new", "waiting.tmp"));
                   },
                   true},
        NoticeCase{"Deleted", [] { std::remove("waiting.tmp"); }, true},
        NoticeCase{"RenamedAway", [] { std::rename("waiting.tmp", "gone.tmp"); }, true},
        NoticeCase{"MadeReadOnly", [] { testsupport::MakeReadOnly("waiting.tmp"); }, true},
        NoticeCase{"AnotherFileRewritten", [] { Write("other.txt", "y"); }, false},
        NoticeCase{"AnotherFileDeleted", [] { std::remove("other.txt"); }, false}),
    [](const ::testing::TestParamInfo<NoticeCase>& info) { return std::string(info.param.Name); });

}  // namespace
