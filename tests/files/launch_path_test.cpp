// Tests of LaunchPath.
#include "files/launch_path.h"

#include <sys/stat.h>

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

INSTANTIATE_TEST_SUITE_P(
    Table, LaunchPathTest,
    ::testing::Values(LaunchCase{"Plain", "/opt/app/lumivel", "Demo.exe", "/opt/app/Demo.exe"},
                      LaunchCase{"Subdirectory", "/opt/app/lumivel", "bin/Tool.exe", "/opt/app/bin/Tool.exe"},
                      LaunchCase{"AbsoluteStillAppended", "/opt/app/lumivel", "/abs/Tool.exe", "/opt/app//abs/Tool.exe"},
                      LaunchCase{"EmptyTarget", "/opt/app/lumivel", "", "/opt/app/"},
                      LaunchCase{"LeadingSpaceKept", "/opt/app/lumivel", " App.exe", "/opt/app/ App.exe"},
                      LaunchCase{"ArgumentsStayInTheName", "/opt/app/lumivel", "App.exe -x", "/opt/app/App.exe -x"}),
    [](const ::testing::TestParamInfo<LaunchCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace files_test
