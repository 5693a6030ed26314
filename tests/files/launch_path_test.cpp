// Tests of LaunchPath: the target's name beside the running executable, taken as it stands, or
// nothing when the executable's path is unknown. Where a directory part ends is os::ExtractFilePath's
// rule and tested with it; the paths here are written with the running system's own delimiter.
#include "files/launch_path.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "os/path.h"

namespace files_test {
namespace {

// The path as the running system writes it: its own delimiter in the place of each '/'.
std::string Native(std::string path) {
  for (char& c : path)
    if (c == '/') c = os::PathDelimiters[0];
  return path;
}

struct LaunchCase {
  const char* Name;
  std::string Exe;
  std::string Target;
  std::optional<std::string> Expected;
};

void PrintTo(const LaunchCase& c, std::ostream* os) { *os << c.Name; }

class LaunchPathTest : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(LaunchPathTest, IsTheTargetBesideTheExecutableOrNothing) {
  EXPECT_EQ(files::LaunchPath(GetParam().Exe, GetParam().Target), GetParam().Expected);
}

const std::string Exe = Native("/opt/app/lumivel");

INSTANTIATE_TEST_SUITE_P(
    Table, LaunchPathTest,
    ::testing::Values(
        LaunchCase{"Plain", Exe, "Demo.exe", Native("/opt/app/Demo.exe")},
        LaunchCase{"Subdirectory", Exe, Native("bin/Tool.exe"), Native("/opt/app/bin/Tool.exe")},
        LaunchCase{"AbsoluteStillAppended", Exe, Native("/abs/Tool.exe"), Native("/opt/app//abs/Tool.exe")},
        LaunchCase{"DriveStillAppended", Exe, "D:\\Tool.exe", Native("/opt/app/") + "D:\\Tool.exe"},
        LaunchCase{"EmptyTarget", Exe, "", Native("/opt/app/")},
        LaunchCase{"LeadingSpaceKept", Exe, " App.exe", Native("/opt/app/ App.exe")},
        LaunchCase{"ArgumentsStayInTheName", Exe, "App.exe -x", Native("/opt/app/App.exe -x")},
        LaunchCase{"RelativeToTheStartingDirectory", Native("../app/lumivel"), "Demo.exe", Native("../app/Demo.exe")},
        LaunchCase{"UnknownIsNotTheCurrentDirectory", "", "Demo.exe", std::nullopt},
        LaunchCase{"UnknownWithAnEmptyTarget", "", "", std::nullopt}),
    [](const ::testing::TestParamInfo<LaunchCase>& p) { return std::string(p.param.Name); });

}  // namespace
}  // namespace files_test
