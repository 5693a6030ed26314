// Tests of TargetPath: beside the running executable, or nowhere when its path is unknown.
#include "files/launch_path.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace files_test {
namespace {

// expected is nullopt when exe is empty, which stands for an executable path that is not known;
// otherwise it is target in exe's directory.
struct TargetCase {
  const char* name;
  std::string exe;
  std::string target;
  std::optional<std::string> expected;
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class TargetPathTest : public ::testing::TestWithParam<TargetCase> {};

// In every case with a known path, the result is exe with its last component replaced by target.
TEST_P(TargetPathTest, IsBesideTheExecutableOrNothing) {
  EXPECT_EQ(files::TargetPath(GetParam().exe, GetParam().target), GetParam().expected);
}

#ifdef _WIN32
// An empty exe gives nullopt rather than the bare target, which would name a file in the current
// directory; an empty target changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, TargetPathTest,
    ::testing::Values(TargetCase{"Known", "C:\\App\\lumivel.exe", "Demo.exe", "C:\\App\\Demo.exe"},
                      TargetCase{"UnknownIsNotTheCurrentDirectory", "", "Demo.exe", std::nullopt},
                      TargetCase{"UnknownWithAnEmptyTarget", "", "", std::nullopt}),
    [](const ::testing::TestParamInfo<TargetCase>& p) { return std::string(p.param.name); });
#else
// A relative exe path stays relative: "../app/lumivel" gives "../app/Demo.exe", with no resolution
// against the current directory.
INSTANTIATE_TEST_SUITE_P(
    Table, TargetPathTest,
    ::testing::Values(TargetCase{"Known", "/opt/app/lumivel", "Demo.exe", "/opt/app/Demo.exe"},
                      TargetCase{"RelativeToTheStartingDirectory", "../app/lumivel", "Demo.exe", "../app/Demo.exe"},
                      TargetCase{"UnknownIsNotTheCurrentDirectory", "", "Demo.exe", std::nullopt},
                      TargetCase{"UnknownWithAnEmptyTarget", "", "", std::nullopt}),
    [](const ::testing::TestParamInfo<TargetCase>& p) { return std::string(p.param.name); });
#endif

}  // namespace
}  // namespace files_test
