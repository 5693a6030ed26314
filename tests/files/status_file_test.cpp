// Tests of WriteStatusFile and PollStatusFile against a recording view.
#include "files/status_file.h"

#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "tests/files/recording_view.h"
#include "tests/files/temp_dir_fixture.h"
#include "tests/support/hard_link.h"

namespace files_test {
namespace {

using StatusFileTest = TempDirTest;

using files::PollResult;
using files::PollStatusFile;
using files::WriteStatusFile;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The status file's name, relative to the current directory, which the fixture makes a fresh
// temporary folder for each test, so no test sees another's file.
const char* const Status = "waiting.tmp";
// The one event a failed write is expected to leave in the recording view; the prefix tells a
// message from a "caption:" or "polling:" event.
const std::string CouldNotSave = "message:The file could not be saved";

// --- WriteStatusFile -------------------------------------------------------------------------

struct WriteCase {
  // Used as the gtest case name and printed by PrintTo.
  const char* Name;
  std::string Existing;  // written first unless empty
  std::string Text;
};

// Only the name is printed, so a failing case reads as its name instead of text that may hold a
// zero byte or ten thousand characters.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.Name; }

class WriteStatusFileTest : public TempDirTest, public ::testing::WithParamInterface<WriteCase> {};

// Whatever was there before, a successful write leaves the file byte for byte equal to the text
// and sends nothing to the view.
TEST_P(WriteStatusFileTest, FileHoldsExactlyTheText) {
  // An empty Existing means no file at the start, so the EmptyText case starts from "old" to show
  // that empty text truncates the file to zero bytes.
  if (!GetParam().Existing.empty()) WriteBytes(Status, GetParam().Existing);
  RecordingView view;
  WriteStatusFile(GetParam().Text, view);
  EXPECT_EQ(ReadBytes(Status), GetParam().Text);
  EXPECT_THAT(view.Events, IsEmpty());
}

// The length 12 keeps "\0after" in the string, which the C-string constructor would cut at the
// zero byte; the 10000-byte existing file checks that nothing of a longer old file survives after
// "new".
INSTANTIATE_TEST_SUITE_P(
    Table, WriteStatusFileTest,
    ::testing::Values(WriteCase{"DefaultStatusNoTerminator", "", "Loading . . ."},
                      WriteCase{"ZeroByteWrittenWhole", "", std::string("before\0after", 12)},
                      // No text mode anywhere: a line feed gains no carriage return, nor loses one.
                      WriteCase{"LineFeedWrittenAsIs", "", "a\nb"},
                      WriteCase{"CrLfWrittenAsIs", "", "a\r\nb\r\n"},
                      WriteCase{"LongerFileTruncated", std::string(10000, 'o') + "\nold line\n", "new"},
                      WriteCase{"EmptyText", "old", ""}),
    [](const ::testing::TestParamInfo<WriteCase>& p) { return std::string(p.param.Name); });

// A directory under the status name cannot be written as a file, so the write fails and the view
// gets exactly one message, with no caption or polling event.
TEST_F(StatusFileTest, WriteOverDirectoryReportsOnce) {
  MakeDirectory(Status);
  RecordingView view;
  WriteStatusFile("Loading . . .", view);
  EXPECT_THAT(view.Events, ElementsAre(CouldNotSave));
}

// The file is neither overwritten nor replaced: the message comes once and the old bytes stay.
TEST_F(StatusFileTest, WriteOverReadOnlyFileReportsOnceAndLeavesIt) {
  WriteBytes(Status, "old contents");
  MakeReadOnly(Status);
  RecordingView view;
  WriteStatusFile("Loading . . .", view);
  EXPECT_THAT(view.Events, ElementsAre(CouldNotSave));
  EXPECT_EQ(ReadBytes(Status), "old contents");
}

// A leftover status file that is another name of some other file: that file keeps its content.
TEST_F(StatusFileTest, WriteOverAHardLinkLeavesTheOtherName) {
  const std::string kept = "export PATH=\"$HOME/bin:$PATH\"\n";
  WriteBytes("profile", kept);
  // Asserted, because without the second name the checks below would prove nothing.
  ASSERT_TRUE(testsupport::MakeHardLink("profile", Status));
  RecordingView view;
  WriteStatusFile("Loading . . .", view);
  // Both names are checked: the status name must read the new text while "profile" keeps its
  // bytes, so the write must not go through the shared file.
  EXPECT_THAT(view.Events, IsEmpty());
  EXPECT_EQ(ReadBytes("profile"), kept);
  EXPECT_EQ(ReadBytes(Status), "Loading . . .");
}

// --- PollStatusFile --------------------------------------------------------------------------

struct PollCase {
  const char* Name;
  std::string Contents;
  // The caption one poll over Contents must set.
  std::string Caption;
};

void PrintTo(const PollCase& c, std::ostream* os) { *os << c.Name; }

class PollStatusFileTest : public TempDirTest, public ::testing::WithParamInterface<PollCase> {};

// One poll over a readable file returns KeepWaiting, sets the caption once to the first line
// without its line ending, and leaves the file as it was.
TEST_P(PollStatusFileTest, ShowsTheFirstLine) {
  WriteBytes(Status, GetParam().Contents);
  RecordingView view;
  EXPECT_EQ(PollStatusFile(view), PollResult::KeepWaiting);
  EXPECT_THAT(view.Events, ElementsAre("caption:" + GetParam().Caption));
  EXPECT_EQ(ReadBytes(Status), GetParam().Contents);
}

// For example, "Step 2 of 5\nmore" gives "Step 2 of 5"; a carriage return before the line feed is
// dropped as well; an empty file still yields a caption event, an empty one, and not polling off.
INSTANTIATE_TEST_SUITE_P(Table, PollStatusFileTest,
                         ::testing::Values(PollCase{"FirstLineOnly", "Step 2 of 5\nmore", "Step 2 of 5"},
                                           PollCase{"CrLfStripped", "Step 3 of 5\r\n", "Step 3 of 5"},
                                           PollCase{"NoLineFeed", "Loading . . .", "Loading . . ."},
                                           PollCase{"EmptyFile", "", ""}),
                         [](const ::testing::TestParamInfo<PollCase>& p) { return std::string(p.param.Name); });

// The caption is set again on each poll even when the text is unchanged, so three polls give three
// equal events.
TEST_F(StatusFileTest, PollSetsTheCaptionOnEveryTick) {
  WriteBytes(Status, "Same");
  RecordingView view;
  for (int tick = 0; tick < 3; ++tick) PollStatusFile(view);
  EXPECT_THAT(view.Events, ElementsAre("caption:Same", "caption:Same", "caption:Same"));
}

// Each poll reads the file afresh, and the trailing line feed of "two\n" does not reach the
// caption.
TEST_F(StatusFileTest, PollFollowsChanges) {
  RecordingView view;
  WriteBytes(Status, "one");
  PollStatusFile(view);
  WriteBytes(Status, "two\n");
  PollStatusFile(view);
  EXPECT_THAT(view.Events, ElementsAre("caption:one", "caption:two"));
}

struct GoneCase {
  const char* Name;
  // Leaves the status name in a state the probe refuses, before the poll runs.
  std::function<void()> Prepare;
};

void PrintTo(const GoneCase& c, std::ostream* os) { *os << c.Name; }

class PollStatusFileGoneTest : public TempDirTest, public ::testing::WithParamInterface<GoneCase> {};

// A refused probe ends the wait: the poll returns StatusFileGone and the only event turns polling
// off, with no caption.
TEST_P(PollStatusFileGoneTest, SwitchesPollingOff) {
  GetParam().Prepare();
  RecordingView view;
  EXPECT_EQ(PollStatusFile(view), PollResult::StatusFileGone);
  EXPECT_THAT(view.Events, ElementsAre("polling:off"));
}

// A missing file, a read-only one and a directory are all treated alike.
INSTANTIATE_TEST_SUITE_P(Table, PollStatusFileGoneTest,
                         ::testing::Values(GoneCase{"Missing", [] {}},
                                           GoneCase{"ReadOnly",
                                                    [] {
                                                      WriteBytes(Status, "Step 1");
                                                      MakeReadOnly(Status);
                                                    }},
                                           GoneCase{"Directory", [] { MakeDirectory(Status); }}),
                         [](const ::testing::TestParamInfo<GoneCase>& p) { return std::string(p.param.Name); });

// The probe answers OpensForUpdate once and then Gone; the poll must keep waiting with no event at
// all, so a failing second probe neither ends polling nor changes the caption.
TEST_F(StatusFileTest, PollLeavesTheCaptionWhenTheSecondProbeFails) {
  WriteBytes(Status, "Step 4 of 5");
  std::vector<std::string> probed;
  // Starting from the real accesses means only Probe differs, and the file is still read for real.
  files::StatusFileAccess access = files::RealStatusFileAccess();
  access.Probe = [&probed](const std::string& name) {
    probed.push_back(name);
    return probed.size() == 1 ? files::ProbeAnswer::OpensForUpdate : files::ProbeAnswer::Gone;
  };
  RecordingView view;
  EXPECT_EQ(PollStatusFile(view, access), PollResult::KeepWaiting);
  EXPECT_THAT(view.Events, IsEmpty());
  EXPECT_THAT(probed, ElementsAre(Status, Status));
}

// A probe that cannot tell (the splash's own descriptors or memory ran short) is no news of the
// file: the poll neither ends nor touches the caption, and the next one reads the file again.
struct CouldNotTellCase {
  const char* Name;
  std::size_t FailingProbe;  // 1 or 2
};

void PrintTo(const CouldNotTellCase& c, std::ostream* os) { *os << c.Name; }

class PollCouldNotTellTest : public TempDirTest, public ::testing::WithParamInterface<CouldNotTellCase> {};

// With FailingProbe 1 the first probe fails; with 2 the first goes to the real ProbeForUpdate and
// the second fails. Either way the poll stops there, so probes equals FailingProbe, and sends
// nothing to the view.
TEST_P(PollCouldNotTellTest, KeepsWaitingWithTheCaptionAsItIs) {
  WriteBytes(Status, "Step 3 of 5");
  std::size_t probes = 0;
  files::StatusFileAccess access = files::RealStatusFileAccess();
  access.Probe = [&probes](const std::string& name) {
    // The counter runs on across both polls, so only the call numbered FailingProbe fails, and the
    // second poll probes for real and sets the caption.
    return ++probes == GetParam().FailingProbe ? files::ProbeAnswer::CouldNotTell : files::ProbeForUpdate(name);
  };
  RecordingView view;
  EXPECT_EQ(PollStatusFile(view, access), PollResult::KeepWaiting);
  EXPECT_THAT(view.Events, IsEmpty());
  EXPECT_EQ(probes, GetParam().FailingProbe);
  EXPECT_EQ(PollStatusFile(view, access), PollResult::KeepWaiting);
  EXPECT_THAT(view.Events, ElementsAre("caption:Step 3 of 5"));
}

INSTANTIATE_TEST_SUITE_P(Table, PollCouldNotTellTest,
                         ::testing::Values(CouldNotTellCase{"FirstProbe", 1}, CouldNotTellCase{"SecondProbe", 2}),
                         [](const ::testing::TestParamInfo<CouldNotTellCase>& p) { return std::string(p.param.Name); });

// A default os::File from OpenInput stands for a failed open: unlike a failed probe, the poll sets
// an empty caption, while still keeping waiting.
TEST_F(StatusFileTest, PollEmptiesTheCaptionWhenTheInputOpenFails) {
  WriteBytes(Status, "Step 4 of 5");
  files::StatusFileAccess access = files::RealStatusFileAccess();
  access.OpenInput = [](const std::string&) { return os::File(); };
  RecordingView view;
  EXPECT_EQ(PollStatusFile(view, access), PollResult::KeepWaiting);
  EXPECT_THAT(view.Events, ElementsAre("caption:"));
}

}  // namespace
}  // namespace files_test
