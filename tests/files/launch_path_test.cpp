// Tests of LaunchPath.
#include "files/launch_path.h"

#include <string>

#include <gtest/gtest.h>

namespace files_test {
namespace {

struct LaunchCase {
  const char* name;
  std::string exe;
  std::string target;
  std::string expected;
};

void PrintTo(const LaunchCase& c, std::ostream* os) { *os << c.name; }

class LaunchPathTest : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(LaunchPathTest, AppendsTargetToExecutableDirectory) {
  EXPECT_EQ(files::LaunchPath(GetParam().exe, GetParam().target), GetParam().expected);
}

// The directory ends at the system's own delimiters, as os::DirectoryPart finds them.
#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(
    Table, LaunchPathTest,
    ::testing::Values(LaunchCase{"Plain", "C:\\App\\lumivel.exe", "Demo.exe", "C:\\App\\Demo.exe"},
                      LaunchCase{"Subdirectory", "C:\\App\\lumivel.exe", "bin\\Tool.exe", "C:\\App\\bin\\Tool.exe"},
                      LaunchCase{"AbsoluteStillAppended", "C:\\App\\lumivel.exe", "D:\\Tool.exe", "C:\\App\\D:\\Tool.exe"},
                      LaunchCase{"EmptyTarget", "C:\\App\\lumivel.exe", "", "C:\\App\\"},
                      LaunchCase{"LeadingSpaceKept", "C:\\App\\lumivel.exe", " App.exe", "C:\\App\\ App.exe"},
                      LaunchCase{"ArgumentsStayInTheName", "C:\\App\\lumivel.exe", "App.exe -x", "C:\\App\\App.exe -x"},
                      LaunchCase{"DriveRelative", "C:lumivel.exe", "Demo.exe", "C:Demo.exe"},
                      LaunchCase{"SlashIsNoDelimiter", "C:\\App/sub/lumivel.exe", "Demo.exe", "C:\\Demo.exe"},
                      LaunchCase{"Unc", "\\\\server\\share\\lumivel.exe", "Demo.exe", "\\\\server\\share\\Demo.exe"}),
    [](const ::testing::TestParamInfo<LaunchCase>& p) { return std::string(p.param.name); });
#else
INSTANTIATE_TEST_SUITE_P(
    Table, LaunchPathTest,
    ::testing::Values(LaunchCase{"Plain", "/opt/app/lumivel", "Demo.exe", "/opt/app/Demo.exe"},
                      LaunchCase{"Subdirectory", "/opt/app/lumivel", "bin/Tool.exe", "/opt/app/bin/Tool.exe"},
                      LaunchCase{"AbsoluteStillAppended", "/opt/app/lumivel", "/abs/Tool.exe", "/opt/app//abs/Tool.exe"},
                      LaunchCase{"EmptyTarget", "/opt/app/lumivel", "", "/opt/app/"},
                      LaunchCase{"LeadingSpaceKept", "/opt/app/lumivel", " App.exe", "/opt/app/ App.exe"},
                      LaunchCase{"ArgumentsStayInTheName", "/opt/app/lumivel", "App.exe -x", "/opt/app/App.exe -x"}),
    [](const ::testing::TestParamInfo<LaunchCase>& p) { return std::string(p.param.name); });
#endif

}  // namespace
}  // namespace files_test
