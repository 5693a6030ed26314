// Window tests: the real program over a leftover status file that is another name (a hard link)
// of a file that must keep its content: a copy of a shell profile, or the target program itself.
#include "tests/window/splash_harness.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace windowtest {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct LinkedCase {
  const char* Name;
  bool InAppDir;     // the other name is beside the program, not in the working folder
  const char* File;  // the other name
};

void PrintTo(const LinkedCase& c, std::ostream* os) { *os << c.Name; }

class HardLinkedStatusFileTest : public SplashTest, public ::testing::WithParamInterface<LinkedCase> {};

TEST_P(HardLinkedStatusFileTest, TheOtherNameKeepsItsContent) {
  InstallIdleTarget();
  WritePicture("LumivelBackgroundPicture.bmp", 200, 150);
  const std::string other = (GetParam().InAppDir ? AppDir() : WorkDir()) + "/" + GetParam().File;
  if (!GetParam().InAppDir) {
    std::ofstream(other, std::ios::binary) << "export PATH=\"$HOME/bin:$PATH\"\numask 022\n";
  }
  const std::string before = ReadFile(other);
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(link(other.c_str(), WorkPath("waiting.tmp").c_str()), 0);

  ASSERT_NO_FATAL_FAILURE(StartAndWaitForWindow());
  EXPECT_TRUE(WaitForWorkFile("target.log")) << "the target started";
  EXPECT_EQ(ReadFile(other), before);
  EXPECT_EQ(ReadWorkFile("waiting.tmp"), "Loading . . .");
  ASSERT_EQ(std::remove(WorkPath("waiting.tmp").c_str()), 0);
  EXPECT_EQ(WaitForExit(), 0);
  EXPECT_EQ(ReadFile(other), before);
}

INSTANTIATE_TEST_SUITE_P(Table, HardLinkedStatusFileTest,
                         ::testing::Values(LinkedCase{"ACopyOfAProfile", false, "profile"},
                                           LinkedCase{"TheTarget", true, "Demo.exe"}),
                         [](const ::testing::TestParamInfo<LinkedCase>& p) { return std::string(p.param.Name); });

}  // namespace
}  // namespace windowtest
