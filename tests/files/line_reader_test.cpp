// Tests of ReadLine: bytes on disk in, successive values and end-of-file flags out.
#include "files/line_reader.h"

#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>

#include "tests/files/temp_dir_fixture.h"
#include "tests/support/fuzz_seeds.h"

namespace files_test {
namespace {

using LineReaderTest = TempDirTest;

using files::InputFile;
using files::ReadLine;

// One call's outcome: the value ReadLine left and whether the file reported end of file right
// after that call.
struct Read {
  std::string Value;
  bool Eof;
  bool operator==(const Read& o) const { return Value == o.Value && Eof == o.Eof; }
  friend std::ostream& operator<<(std::ostream& os, const Read& r) {
    // Prints the size and only the first 40 bytes, so a failure on the 100000-byte line stays
    // readable.
    return os << "{\"" << r.Value.size() << " bytes: " << r.Value.substr(0, 40) << "\", eof=" << r.Eof << "}";
  }
};

struct ReadLineCase {
  const char* Name;
  std::string Bytes;
  std::vector<Read> Reads;
};

void PrintTo(const ReadLineCase& c, std::ostream* os) { *os << c.Name; }

const std::string LongLine(100000, 'x');
const std::string PastFirstChunk(5000, 'y');

class ReadLineTest : public TempDirTest, public ::testing::WithParamInterface<ReadLineCase> {};

TEST_P(ReadLineTest, GivesSuccessiveLinesAndEof) {
  WriteBytes("input.txt", GetParam().Bytes);
  testsupport::SaveFuzzSeed("line_reader", GetParam().Name, GetParam().Bytes);
  InputFile in("input.txt");
  std::vector<Read> got;
  for (std::size_t i = 0; i < GetParam().Reads.size(); ++i) {
    // Every expected value differs from this seed, so each ReadLine must overwrite it, even when
    // the line is empty.
    std::string value = "stale";
    ReadLine(in, value);
    got.push_back({value, in.Eof()});
  }
  EXPECT_THAT(got, ::testing::ElementsAreArray(GetParam().Reads));
}

// End of file is set with the last value only when no line feed follows it, and each read past the
// end gives an empty value. A carriage return is dropped wherever it sits: a, CR, b, CR, CR, LF
// reads as ab, and the lone CR after it gives an empty value at end of file. Byte 26 ends the
// data, so tw comes back with end of file set and three is never returned.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadLineTest,
    ::testing::Values(
        ReadLineCase{"NoFinalLineFeed", "one\ntwo", {{"one", false}, {"two", true}, {"", true}}},
        ReadLineCase{"FinalLineFeed", "one\n", {{"one", false}, {"", true}, {"", true}}},
        ReadLineCase{"BlankLines", "a\n\n\nb\n", {{"a", false}, {"", false}, {"", false}, {"b", false}, {"", true}}},
        ReadLineCase{"EmptyInput", "", {{"", true}, {"", true}}},
        ReadLineCase{"CrLf", "one\r\ntwo\r\n", {{"one", false}, {"two", false}, {"", true}}},
        ReadLineCase{"CrInsideLine", "a\rb\r\r\n\r", {{"ab", false}, {"", true}}},
        ReadLineCase{"Byte26MidLine", "one\ntw\x1ao\nthree\n", {{"one", false}, {"tw", true}, {"", true}}},
        ReadLineCase{"Byte26StartsLine", "one\n\x1a\ntwo", {{"one", false}, {"", true}}},
        ReadLineCase{"ZeroByteKept", std::string("a\0b\n", 4), {{std::string("a\0b", 3), false}, {"", true}}},
        ReadLineCase{"LongerThanAChunk", LongLine + "\nz", {{LongLine, false}, {"z", true}}},
        ReadLineCase{"Byte26BeforeMoreChunks", PastFirstChunk + "\x1a" + LongLine + "\nlast\n",
                     {{PastFirstChunk, true}, {"", true}}}),
    [](const ::testing::TestParamInfo<ReadLineCase>& p) { return std::string(p.param.Name); });

// A missing file reports OpenFailed rather than Eof, and ReadLine keeps the value, unlike a read
// at end of file, which empties it.
TEST_F(LineReaderTest, FailedOpenKeepsTheValue) {
  InputFile in("missing.txt");
  std::string value = "kept";
  ReadLine(in, value);
  EXPECT_TRUE(in.OpenFailed());
  EXPECT_EQ(value, "kept");
  EXPECT_FALSE(in.Eof());
}

}  // namespace
}  // namespace files_test
