// Windows only: text as Windows programs write it.
#include "files/line_reader.h"

#include <cstdio>
#include <string>

#include "tests/files/temp_dir_fixture.h"

namespace files_test {
namespace {

using LineReaderTest = TempDirTest;

// A target writing its status with the C runtime in text mode puts a carriage return before every
// line feed; the lines read back without it.
TEST_F(LineReaderTest, TextModeLinesReadBackWithoutTheCarriageReturn) {
  std::FILE* out = std::fopen("status.txt", "w");
  ASSERT_NE(out, nullptr);
  std::fputs("Step 1 of 5\nStep 2 of 5\n", out);
  ASSERT_EQ(std::fclose(out), 0);
  ASSERT_EQ(ReadBytes("status.txt"), "Step 1 of 5\r\nStep 2 of 5\r\n") << "the runtime's text mode";

  files::InputFile in("status.txt");
  std::string first, second, third;
  files::ReadLine(in, first);
  files::ReadLine(in, second);
  EXPECT_FALSE(in.Eof());
  files::ReadLine(in, third);
  EXPECT_EQ(first, "Step 1 of 5");
  EXPECT_EQ(second, "Step 2 of 5");
  EXPECT_EQ(third, "");
  EXPECT_TRUE(in.Eof());
}

}  // namespace
}  // namespace files_test
