// Tests of how far lines are read: the line bound, the read bound, and that every rule of
// ReadLine still holds for the part within them.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "files/configuration.h"
#include "files/line_bounds.h"
#include "files/line_reader.h"
#include "files/status_file.h"
#include "tests/files/config_case.h"
#include "tests/files/read_position.h"
#include "tests/files/recording_view.h"
#include "tests/files/temp_dir_fixture.h"

namespace files_test {
namespace {

using files::ConfigurationReadBound;
using files::InputFile;
using files::PathLineBound;
using files::ReadLine;
using files::StatusLineBound;
using files::Unbounded;
using ::testing::ElementsAre;

// One call of ReadLine: the line bound it is given, the value it must leave, and what Eof must
// answer right after it.
struct Read {
  std::uint64_t LineBound;
  std::string Value;
  bool Eof;
};

// Bytes become the file, ReadBound is given to the InputFile that opens it, and Reads are made on
// it in order, each checked before the next.
struct BoundedCase {
  const char* Name;
  std::string Bytes;
  std::uint64_t ReadBound;
  std::vector<Read> Reads;
};

// Googletest prints the parameter through this, so a failing case shows its name rather than bytes
// that can run to ten thousand.
void PrintTo(const BoundedCase& c, std::ostream* os) { *os << c.Name; }

std::string Repeat(std::size_t count, char c) { return std::string(count, c); }

class BoundedReadLineTest : public TempDirTest, public ::testing::WithParamInterface<BoundedCase> {};

TEST_P(BoundedReadLineTest, KeepsWhatTheBoundsAllowAndFollowsEveryRuleWithinThem) {
  WriteBytes("input.txt", GetParam().Bytes);
  InputFile in("input.txt", GetParam().ReadBound);
  for (std::size_t i = 0; i < GetParam().Reads.size(); ++i) {
    const Read& want = GetParam().Reads[i];
    // Starting from a non-empty value checks that ReadLine replaces what was there; a read
    // expected to yield "" fails if "stale" survives.
    std::string value = "stale";
    ReadLine(in, value, want.LineBound);
    // The length is checked on its own too, so a value with zero bytes or thousands of repeated
    // characters that is merely too long or short reads plainly in the failure.
    EXPECT_EQ(value.size(), want.Value.size()) << "read " << i;
    EXPECT_EQ(value, want.Value) << "read " << i;
    EXPECT_EQ(in.Eof(), want.Eof) << "read " << i;
  }
}

// For example, "a\r\rbcd\n" with line bound 4: the four bytes a, \r, \r, b count against the
// bound, the carriage returns are left out of the value, giving "ab", and "cd" is dropped up to
// the line feed. With read bound 6, "abc\ndef\n" ends after "de", which then sets Eof.
INSTANTIATE_TEST_SUITE_P(
    Table, BoundedReadLineTest,
    ::testing::Values(
        BoundedCase{"LinesWithinTheirBoundAreExact", "abc\ndef", Unbounded, {{3, "abc", false}, {3, "def", true}}},
        BoundedCase{"TheRestOfALongLineIsDropped", "abcdef\nxy\n", Unbounded,
                    {{3, "abc", false}, {3, "xy", false}, {3, "", true}}},
        BoundedCase{"CarriageReturnsCountAsTheyStandInTheFile", "a\r\rbcd\nz", Unbounded,
                    {{4, "ab", false}, {4, "z", true}}},
        BoundedCase{"ACutLineEndingTheFileSetsEof", "abcdef", Unbounded, {{2, "ab", true}, {2, "", true}}},
        BoundedCase{"Byte26PastTheLineBoundStillEndsTheData", "abcdef\x1a\nnext\n", Unbounded,
                    {{3, "abc", true}, {3, "", true}}},
        BoundedCase{"Byte26WithinTheBound", "ab\x1a" "cd\nnext\n", Unbounded, {{3, "ab", true}, {3, "", true}}},
        BoundedCase{"ZeroBytesAreKeptAndCounted", std::string("a\0b\0c\n", 6), Unbounded,
                    {{3, std::string("a\0b", 3), false}, {3, "", true}}},
        BoundedCase{"TheReadBoundIsTheEndOfTheData", "abc\ndef\n", 6,
                    {{Unbounded, "abc", false}, {Unbounded, "de", true}, {Unbounded, "", true}}},
        BoundedCase{"AReadBoundJustPastALineFeed", "abc\ndef", 4, {{Unbounded, "abc", false}, {Unbounded, "", true}}},
        BoundedCase{"AReadBoundOfNothing", "abc\n", 0, {{Unbounded, "", true}}},
        BoundedCase{"ALineCutAcrossChunks", Repeat(10000, 'x') + "\nz", Unbounded,
                    {{5000, Repeat(5000, 'x'), false}, {5000, "z", true}}},
        BoundedCase{"ADroppedRestAcrossChunks", Repeat(9000, 'y') + "\r\nz\n", Unbounded,
                    {{10, Repeat(10, 'y'), false}, {10, "z", false}}},
        BoundedCase{"CarriageReturnsAcrossChunksWithinTheBound", Repeat(4095, 'a') + "\r\rb\n", Unbounded,
                    {{4098, Repeat(4095, 'a') + "b", false}}},
        BoundedCase{"BothBoundsAtOnce", Repeat(100, 'q') + "\n" + Repeat(100, 'r'), 150,
                    {{20, Repeat(20, 'q'), false}, {20, Repeat(20, 'r'), true}}}),
    [](const ::testing::TestParamInfo<BoundedCase>& p) { return std::string(p.param.Name); });

// The name ApplyConfigurationFile opens, written into each test's temporary directory.
const char* const Config = "LumivelConfiguration.cfg";
// Settings at their built-in defaults: what a line the read never reaches must leave in place.
const files::SplashSettings Defaults;

class BoundedConfigurationTest : public TempDirTest, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(BoundedConfigurationTest, KeepsWhatAPathOrAStatusTextCanUse) {
  WriteBytes(Config, GetParam().Contents);
  files::SplashSettings settings;
  RecordingView view;
  files::ApplyConfigurationFile(settings, view);
  EXPECT_EQ(settings.PictureFile, GetParam().Picture);
  EXPECT_EQ(settings.TargetProgram, GetParam().Target);
  EXPECT_EQ(settings.StatusText, GetParam().Status);
  // The status text is passed to the view exactly once, as the caption, and nothing else is
  // recorded.
  EXPECT_THAT(view.Events, ElementsAre("caption:" + GetParam().Status));
}

// Long enough that the read bound falls inside the first line: "pic.bmp" plus these zeros is cut
// to PathLineBound characters, 7 of the name and PathLineBound - 7 zeros, and the target and
// status keep their defaults.
const std::string Zeros(200000, '\0');

INSTANTIATE_TEST_SUITE_P(
    Table, BoundedConfigurationTest,
    ::testing::Values(
        ConfigCase{"EachLineAtItsBound",
                   Repeat(PathLineBound, 'a') + "\n" + Repeat(PathLineBound, 'b') + "\n" +
                       Repeat(StatusLineBound, 'c') + "\nfourth\n",
                   Repeat(PathLineBound, 'a'), Repeat(PathLineBound, 'b'), Repeat(StatusLineBound, 'c')},
        ConfigCase{"ALongPictureLineIsCutAndTheNextLinesStillCount",
                   Repeat(PathLineBound + 5000, 'a') + "\nApp\nGo\n", Repeat(PathLineBound, 'a'), "App", "Go"},
        ConfigCase{"ALongStatusLineIsCut", "p\nt\n" + Repeat(StatusLineBound + 7, 's') + "\n", "p", "t",
                   Repeat(StatusLineBound, 's')},
        // Beyond the read bound is as if the file ended there: one line without a line feed.
        ConfigCase{"AnEndlessFirstLineIsOneLineWithoutALineFeed", "pic.bmp" + Zeros, "pic.bmp" + Zeros.substr(0, PathLineBound - 7),
                   Defaults.TargetProgram, Defaults.StatusText},
        ConfigCase{"TheReadBoundFallsInTheStatusLine",
                   Repeat(PathLineBound, 'a') + "\n" + Repeat(PathLineBound, 'b') + "\n" + Repeat(2 * StatusLineBound, 'c'),
                   Repeat(PathLineBound, 'a'), Repeat(PathLineBound, 'b'), Repeat(StatusLineBound, 'c')},
        ConfigCase{"TheReadBoundFallsBeforeTheStatusLine",
                   Repeat(ConfigurationReadBound, 'a') + "\nApp\nGo\n", Repeat(PathLineBound, 'a'),
                   Defaults.TargetProgram, Defaults.StatusText}),
    [](const ::testing::TestParamInfo<ConfigCase>& p) { return std::string(p.param.Name); });

// A sparse file of 8 GiB holds nothing but zero bytes and no line feed: the tick reads one line's
// bound of it, no more, and shows what lies before the first zero byte. What it costs is counted in
// bytes read, which no load on the machine changes.
using BoundedStatusFileTest = TempDirTest;

TEST_F(BoundedStatusFileTest, AnEightGigabyteFileCostsATickOneLinesBound) {
  WriteBytes(files::StatusFileName, "Shown");
  std::error_code error;
  // Grows the five-byte file to 8 << 30 = 8589934592 bytes, the new part all zero bytes.
  std::filesystem::resize_file(files::StatusFileName, std::uint64_t{8} << 30, error);
  // Where the file system cannot make the file, the test is skipped rather than failed.
  if (error) GTEST_SKIP() << "no sparse file here: " << error.message();
  RecordingView view;
  ReadPosition position;
  files::StatusFileAccess access = files::RealStatusFileAccess();
  // The open is wrapped so that position counts what the poll actually reads from the file.
  access.OpenInput = position.Opening(access.OpenInput);
  EXPECT_EQ(files::PollStatusFile(view, access), files::PollResult::KeepWaiting);
  ASSERT_NE(position.BytesRead(), std::nullopt) << "the tick opened the file";
  // At least one whole line's bound must have been read, and never more than the status file's
  // read bound, whatever the file's size.
  EXPECT_GE(*position.BytesRead(), StatusLineBound);
  EXPECT_LE(*position.BytesRead(), files::StatusFileReadBound);
  // "Shown" is 5 bytes, so the caption is the full line bound: those 5 followed by StatusLineBound
  // - 5 zero bytes, kept as they stand.
  EXPECT_THAT(view.Events, ElementsAre("caption:Shown" + std::string(StatusLineBound - 5, '\0')));
}

}  // namespace
}  // namespace files_test
