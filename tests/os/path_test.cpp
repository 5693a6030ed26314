// Tests of the directory part of a path, by the delimiters of the system the tests run on.
#include "os/path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PathCase {
  const char* name;
  std::string path;
  std::string directory;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class DirectoryPartTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(DirectoryPartTest, KeepsEverythingUpToTheLastDelimiter) {
  EXPECT_EQ(os::DirectoryPart(GetParam().path), GetParam().directory);
}

#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(
    Windows, DirectoryPartTest,
    ::testing::Values(PathCase{"Plain", "C:\\Apps\\MyApp\\lumivel.exe", "C:\\Apps\\MyApp\\"},
                      PathCase{"DriveRoot", "C:\\lumivel.exe", "C:\\"},
                      PathCase{"DriveColonOnly", "C:lumivel.exe", "C:"},
                      PathCase{"NoDelimiter", "lumivel.exe", ""},
                      PathCase{"SlashIsNoDelimiter", "C:\\Apps/MyApp", "C:\\"},
                      PathCase{"Unc", "\\\\server\\share\\lumivel.exe", "\\\\server\\share\\"}),
    [](const ::testing::TestParamInfo<PathCase>& p) { return std::string(p.param.name); });
#else
INSTANTIATE_TEST_SUITE_P(
    Posix, DirectoryPartTest,
    ::testing::Values(PathCase{"Plain", "/opt/app/lumivel", "/opt/app/"},
                      PathCase{"Root", "/lumivel", "/"},
                      PathCase{"NoDelimiter", "lumivel", ""},
                      PathCase{"EndsInDelimiter", "/opt/app/", "/opt/app/"},
                      PathCase{"BackslashIsAName", "/opt/a\\b", "/opt/"},
                      PathCase{"ColonIsAName", "/opt/c:d", "/opt/"}),
    [](const ::testing::TestParamInfo<PathCase>& p) { return std::string(p.param.name); });
#endif

TEST(ExecutablePathTest, EndsWithTheTestProgramsOwnName) {
  const std::string path = os::ExecutablePath();
  const std::string name = path.substr(os::DirectoryPart(path).size());
  EXPECT_EQ(name.rfind("os_tests", 0), 0u) << path;
  EXPECT_FALSE(os::DirectoryPart(path).empty());
}

}  // namespace
