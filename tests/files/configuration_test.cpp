// Tests of ApplyConfigurationFile: the whole table of line counts and endings, and ignored files.
#include "files/configuration.h"

#include <functional>
#include <string>

#include <gmock/gmock.h>

#include "tests/files/config_case.h"
#include "tests/files/recording_view.h"
#include "tests/files/temp_dir_fixture.h"
#include "tests/support/fuzz_seeds.h"

namespace files_test {
namespace {

using ConfigurationTest = TempDirTest;

using files::ApplyConfigurationFile;
using files::SplashSettings;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The name every case writes and expects ApplyConfigurationFile to record in settings.ConfigFile.
const char* const Config = "LumivelConfiguration.cfg";
// The values of a fresh SplashSettings, which a row expects wherever the file gives no value for
// that setting.
const SplashSettings Defaults;
const std::string P = Defaults.PictureFile;
const std::string T = Defaults.TargetProgram;
const std::string S = Defaults.StatusText;

class ApplyConfigurationTest : public TempDirTest, public ::testing::WithParamInterface<ConfigCase> {};

// Each run also saves the case's bytes as a fuzz seed under its name, so the table's inputs seed
// the fuzzer.
TEST_P(ApplyConfigurationTest, TakesTheLinesThereAre) {
  WriteBytes(Config, GetParam().Contents);
  testsupport::SaveFuzzSeed("configuration", GetParam().Name, GetParam().Contents);
  SplashSettings settings;
  RecordingView view;
  ApplyConfigurationFile(settings, view);
  EXPECT_EQ(settings.PictureFile, GetParam().Picture);
  EXPECT_EQ(settings.TargetProgram, GetParam().Target);
  EXPECT_EQ(settings.StatusText, GetParam().Status);
  EXPECT_EQ(settings.ConfigFile, Config);
  // Exactly one event, the caption, carries the status in force after the file, whether it is
  // empty or the default.
  EXPECT_THAT(view.Events, ElementsAre("caption:" + GetParam().Status));
}

// The rows follow one rule: the picture line is always taken, and each later line is taken only
// while the read before it has not reached end of file. For example, with pic.bmp and a line feed,
// the second read gives an empty value at end of file, so the target becomes empty and the status
// keeps its default. Without the line feed, the first read ends the file, and the target keeps its
// default too. Byte 26 ends the data just as the end of the file does.
INSTANTIATE_TEST_SUITE_P(
    Table, ApplyConfigurationTest,
    ::testing::Values(
        ConfigCase{"ThreeLinesFinalLf", "pic.bmp\nApp.exe\nStarting\n", "pic.bmp", "App.exe", "Starting"},
        ConfigCase{"ThreeLinesNoFinalLf", "pic.bmp\nApp.exe\nStarting", "pic.bmp", "App.exe", "Starting"},
        ConfigCase{"ThreeLinesCrLf", "pic.bmp\r\nApp.exe\r\nStarting\r\n", "pic.bmp", "App.exe", "Starting"},
        ConfigCase{"FourthLineIgnored", "pic.bmp\nApp.exe\nStarting\nextra\n", "pic.bmp", "App.exe", "Starting"},
        ConfigCase{"TwoLinesFinalLf", "pic.bmp\nApp.exe\n", "pic.bmp", "App.exe", ""},
        ConfigCase{"TwoLinesCrLf", "pic.bmp\r\nApp.exe\r\n", "pic.bmp", "App.exe", ""},
        ConfigCase{"TwoLinesNoFinalLf", "pic.bmp\nApp.exe", "pic.bmp", "App.exe", S},
        ConfigCase{"OneLineFinalLf", "pic.bmp\n", "pic.bmp", "", S},
        ConfigCase{"OneLineNoFinalLf", "pic.bmp", "pic.bmp", T, S},
        ConfigCase{"EmptyFile", "", "", T, S},
        ConfigCase{"SpacesKept", "  pic.bmp \n\tApp.exe -x\n Starting  \n", "  pic.bmp ", "\tApp.exe -x", " Starting  "},
        ConfigCase{"ZeroByteKept", std::string("pic\0.bmp\nApp.exe\nStarting\n", 26), std::string("pic\0.bmp", 8),
                   "App.exe", "Starting"},
        ConfigCase{"Byte26EndsData", "pic.bmp\nApp\x1a.exe\nStarting\n", "pic.bmp", "App", S}),
    [](const ::testing::TestParamInfo<ConfigCase>& p) { return std::string(p.param.Name); });

// Prepare leaves the configuration name missing, read-only or a directory before the call.
struct IgnoredCase {
  const char* Name;
  std::function<void()> Prepare;
};

void PrintTo(const IgnoredCase& c, std::ostream* os) { *os << c.Name; }

class IgnoredConfigurationTest : public TempDirTest, public ::testing::WithParamInterface<IgnoredCase> {};

TEST_P(IgnoredConfigurationTest, ChangesNothing) {
  GetParam().Prepare();
  SplashSettings settings;
  RecordingView view;
  ApplyConfigurationFile(settings, view);
  // A read-only file is ignored even though its three lines are valid. No setting changes and the
  // view gets no event, not even a caption.
  EXPECT_EQ(settings.PictureFile, P);
  EXPECT_EQ(settings.TargetProgram, T);
  EXPECT_EQ(settings.StatusText, S);
  EXPECT_THAT(view.Events, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, IgnoredConfigurationTest,
                         ::testing::Values(IgnoredCase{"Missing", [] {}},
                                           IgnoredCase{"ReadOnly",
                                                       [] {
                                                         WriteBytes(Config, "pic.bmp\nApp.exe\nStarting\n");
                                                         MakeReadOnly(Config);
                                                       }},
                                           IgnoredCase{"Directory", [] { MakeDirectory(Config); }}),
                         [](const ::testing::TestParamInfo<IgnoredCase>& p) { return std::string(p.param.Name); });

// A one-line file leaves the status as the caller set it, so the caption shows that text, not the
// default.
TEST_F(ConfigurationTest, CaptionIsTheStatusInForce) {
  WriteBytes(Config, "pic.bmp\n");
  SplashSettings settings;
  settings.StatusText = "Set by the caller";
  RecordingView view;
  ApplyConfigurationFile(settings, view);
  EXPECT_THAT(view.Events, ElementsAre("caption:Set by the caller"));
}

}  // namespace
}  // namespace files_test
