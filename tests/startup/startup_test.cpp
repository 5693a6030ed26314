// Tests of the whole program over the null window system: the start-up sequence in its order,
// each way it can fail, and the status the process ends with, without a display. The test
// binary is also the target it launches: started with the mode file below in its folder, it
// plays the target and exits before any test runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "main/lumivel_main.h"
#include "os/path.h"
#include "platform/null/recorder.h"
#include "splash/unit1.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What the target is to do, and what it found when it started; both in the folder it starts in.
constexpr const char* TargetModeFile = "lumivel-startup-target.mode";
constexpr const char* TargetSawFile = "lumivel-startup-target.saw";
// Made by the test once the label shows the target's second status line.
constexpr const char* StepShownFile = "lumivel-startup-step.shown";

std::string Slurp(const std::string& name) {
  std::error_code ignored;
  std::ifstream in(name, std::ios::binary);
  if (!fs::is_regular_file(name, ignored) || !in) return "(unreadable)";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Spill(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

// The target's part, run before main when the mode file is there: "record" notes what the status
// file held and ends with 0; "fail" ends with 3 at once; "ready" also writes a second status
// line, waits for it to be shown and then deletes the status file, as a program that is up does.
bool PlayTargetIfAsked() {
  std::ifstream modeFile(TargetModeFile);
  if (!modeFile) return false;
  std::string mode;
  std::getline(modeFile, mode);
  modeFile.close();
  if (mode == "fail") std::exit(3);
  Spill(TargetSawFile, Slurp("waiting.tmp"));
  if (mode == "ready") {
    Spill("waiting.tmp", "Step 2");
    for (int i = 0; i < 6000 && !fs::exists(StepShownFile); ++i) std::this_thread::sleep_for(10ms);
    std::error_code ignored;
    fs::remove("waiting.tmp", ignored);
  }
  std::exit(0);
}
const bool playedTarget = PlayTargetIfAsked();

// Runs the program as main() would, to the status it ends with: returned, or given to the null
// window system's end of the process.
int RunProgram() {
  try {
    return LumivelMain();
  } catch (const platform::null::ProcessEnded& end) {
    return end.Status;
  }
}

bool Recorded(const std::string& line) {
  const auto& journal = platform::null::Journal();
  return std::find(journal.begin(), journal.end(), line) != journal.end();
}

bool RecordedWith(const std::string& start) {
  const auto& journal = platform::null::Journal();
  return std::any_of(journal.begin(), journal.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}

// Each of `lines` in the journal, in this order, others allowed between them.
void ExpectInOrder(const std::vector<std::string>& lines) {
  const auto& journal = platform::null::Journal();
  auto at = journal.begin();
  for (const std::string& line : lines) {
    at = std::find(at, journal.end(), line);
    ASSERT_NE(at, journal.end()) << "not recorded in this order: " << line;
    ++at;
  }
}

std::string Journal() {
  std::string all;
  for (const std::string& line : platform::null::Journal()) all += line + "\n";
  return all;
}

void Configure(const std::string& picture, const std::string& target, const std::string& status) {
  Spill("LumivelConfiguration.cfg", picture + "\n" + target + "\n" + status);
}

// The folder the program looks for its target in: its own.
std::string ProgramDir() { return os::ExtractFilePath(os::ExecutablePath()); }
std::string ThisProgram() { return fs::path(os::ExecutablePath()).filename().string(); }

class StartupTest : public testsupport::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    platform::null::Reset();
    // 40 x 30, so the window is centred at (620, 497) on the null screen of 1280 x 1024.
    const auto picture = testsupport::Bitmap24(40, 30, [](int x, int y) { return testsupport::TestPattern(x, y, 30); });
    Spill("picture.bmp", std::string(picture.begin(), picture.end()));
  }
  void TearDown() override {
    platform::null::Reset();
    WaitUntilMovable(Dir());
    TempDirTest::TearDown();
  }

  // A target may still be ending when the program has, and Windows removes no folder that a live
  // process started in: wait, generously, until the folder can be moved.
  static void WaitUntilMovable(const fs::path& dir) {
    std::error_code error;
    fs::current_path(dir.parent_path(), error);
    const fs::path probe = dir.string() + ".moved";
    for (int i = 0; i < 3000; ++i) {
      fs::rename(dir, probe, error);
      if (!error) {
        fs::rename(probe, dir, error);
        break;
      }
      std::this_thread::sleep_for(10ms);
    }
    fs::current_path(dir, error);
  }

  // Waits for the target's note of what it found; it may start after the splash has ended.
  static bool TargetRan() {
    for (int i = 0; i < 3000 && !fs::exists(TargetSawFile); ++i) std::this_thread::sleep_for(10ms);
    return fs::exists(TargetSawFile);
  }
};

TEST_F(StartupTest, RunsItsStepsInOrderAndEndsWithZeroWhenTheTargetIsReady) {
  Configure("picture.bmp", ThisProgram(), "Starting up");
  Spill(TargetModeFile, "ready");
  platform::null::Configuration().Watch = [](const std::string& line) {
    if (line == "label \"Step 2\" 8 10") Spill(StepShownFile, "");
  };

  EXPECT_EQ(RunProgram(), 0) << Journal();

  // The configuration's picture sets the window's size, centred on the screen; the pictures are
  // painted, then the label at 8 from the left and 20 above the bottom with the configuration's
  // text; the target's own line follows once the polls run, and its deleting the file ends all.
  ExpectInOrder({"window \"Lumivel\"", "place 620 497 40 30", "map", "picture 0 0 40 10",
                 "label \"Starting up\" 8 10", "label \"Step 2\" 8 10", "exit 0"});
  EXPECT_FALSE(RecordedWith("box")) << Journal();
  // The status file held the configuration's text before the target started.
  EXPECT_EQ(Slurp(TargetSawFile), "Starting up");
  EXPECT_FALSE(fs::exists("waiting.tmp"));
}

struct FailureCase {
  const char* name;
  std::function<void()> arrange;
  std::function<std::string()> box;  // the one box shown, as recorded
  int status;
  bool windowShown, statusWritten, targetNoted;  // the target noted what it found
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class StartupFailureTest : public StartupTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StartupFailureTest, ShowsOneBoxAndEndsWithItsStatus) {
  const FailureCase& c = GetParam();
  c.arrange();

  EXPECT_EQ(RunProgram(), c.status) << Journal();

  EXPECT_TRUE(Recorded(c.box())) << Journal();
  EXPECT_EQ(std::count_if(platform::null::Journal().begin(), platform::null::Journal().end(),
                          [](const std::string& l) { return l.rfind("box", 0) == 0; }),
            1)
      << Journal();
  EXPECT_EQ(RecordedWith("window"), c.windowShown) << Journal();
  EXPECT_EQ(fs::is_regular_file("waiting.tmp"), c.statusWritten);
  if (c.statusWritten) {
    EXPECT_EQ(Slurp("waiting.tmp"), "Starting up");
  }
  if (c.targetNoted) {
    EXPECT_TRUE(TargetRan());
  } else {
    EXPECT_FALSE(fs::exists(TargetSawFile));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Startup, StartupFailureTest,
    ::testing::Values(
        FailureCase{"NoWindowSystem",
                    [] {
                      platform::null::Configuration().ConnectError = "Cannot open the display :9";
                      Configure("picture.bmp", ThisProgram(), "Starting up");
                      Spill(TargetModeFile, "record");
                    },
                    [] { return std::string("box \"\" stop: Cannot open the display :9."); }, 1, false, false, false},
        FailureCase{"PictureMissing",
                    [] {
                      Configure("missing.bmp", ThisProgram(), "Starting up");
                      Spill(TargetModeFile, "record");
                    },
                    [] {
                      return std::string(
                          "box \"Lumivel\" none: Cannot open file missing.bmp.\n\nThe file path, its name, or its "
                          "extension may be invalid or they don't exist.");
                    },
                    1, false, false, false},
        FailureCase{"NotABitmap",
                    [] {
                      Spill("picture.bmp", "this is no picture");
                      Configure("picture.bmp", ThisProgram(), "Starting up");
                      Spill(TargetModeFile, "record");
                    },
                    [] { return std::string("box \"Lumivel\" stop: Bitmap image is not valid."); }, 1, false, false,
                    false},
        // The splash goes on without its status file; the first poll finds none and ends it.
        FailureCase{"StatusFileNotWritable",
                    [] {
                      fs::create_directory("waiting.tmp");
                      Configure("picture.bmp", ThisProgram(), "Starting up");
                      Spill(TargetModeFile, "record");
                    },
                    [] { return std::string("box \"Lumivel\" none: The file could not be saved"); }, 0, true, false,
                    true},
        FailureCase{"TargetMissing",
                    [] {
                      Configure("picture.bmp", "no-such-program", "Starting up");
                    },
                    [] {
                      return "box \"Lumivel\" none: The program could not be started: " + ProgramDir() +
                             "no-such-program";
                    },
                    1, false, true, false},
        FailureCase{"TargetEndsEarly",
                    [] {
                      Configure("picture.bmp", ThisProgram(), "Starting up");
                      Spill(TargetModeFile, "fail");
                    },
                    [] {
                      return "box \"Lumivel\" none: The program ended before it was ready: " + ProgramDir() +
                             ThisProgram() + " (exit status 3)";
                    },
                    1, true, true, false},
        // Errors of the C++ runtime, not ours, escape the same way: shown in the stop box, then 1.
        // The window is made once the sequence has run, the target started.
        FailureCase{"OutOfMemory",
                    [] {
                      Configure("picture.bmp", ThisProgram(), "Starting up");
                      Spill(TargetModeFile, "record");
                      platform::null::Configuration().Watch = [](const std::string& line) {
                        if (line == "window \"Lumivel\"") throw std::bad_alloc();
                      };
                    },
                    [] { return std::string("box \"Lumivel\" stop: Out of memory."); }, 1, true, true, true},
        FailureCase{"NoThreadToBeHad",
                    [] {
                      Configure("picture.bmp", ThisProgram(), "Starting up");
                      Spill(TargetModeFile, "record");
                      platform::null::Configuration().Watch = [](const std::string& line) {
                        if (line == "window \"Lumivel\"")
                          throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
                      };
                    },
                    [] {
                      const std::string what =
                          std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)).what();
                      return "box \"Lumivel\" stop: " + what + ".";
                    },
                    1, true, true, true}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// On a scaled display: which picture is shown, at what size, and where the label goes. The
// picture is 40 x 30 of one colour; the files beside it of others, so the colour says which one
// the window shows, and sizes that are not the scale's multiple say whether it was taken as it is.
struct ScaleCase {
  const char* name;
  double dpi;
  std::vector<std::tuple<std::string, int, int, std::uint32_t>> beside;  // name, size, colour
  std::vector<std::string> unusable;  // beside it too, but no picture: garbage, or a folder
  int width, height;                  // the window's
  std::uint32_t shown;                // the colour in the middle of the window
  int fontHeight;
};

void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.name; }

constexpr std::uint32_t Designed = 0xFF204060, ForTwo = 0xFFC08000, ForTwoAndAHalf = 0xFF00A0A0;

class DisplayScaleTest : public StartupTest, public ::testing::WithParamInterface<ScaleCase> {
 protected:
  static void Write(const std::string& name, int width, int height, std::uint32_t colour) {
    const auto bytes = testsupport::Bitmap24(width, height, [colour](int, int) { return colour & 0xFFFFFF; });
    Spill(name, std::string(bytes.begin(), bytes.end()));
  }
};

TEST_P(DisplayScaleTest, ShowsThePictureForTheScaleAndScalesTheLayout) {
  const ScaleCase& c = GetParam();
  platform::null::Configuration().PixelsPerInch = c.dpi;
  Write("splash.bmp", 40, 30, Designed);
  for (const auto& [name, width, height, colour] : c.beside) Write(name, width, height, colour);
  for (const std::string& name : c.unusable) {
    if (name.back() == '/') {
      fs::create_directory(name.substr(0, name.size() - 1));
    } else {
      Spill(name, "this is no picture at all");
    }
  }
  Configure("splash.bmp", ThisProgram(), "Starting up");
  Spill(TargetModeFile, "record");
  std::uint32_t shown = 0;
  int fontHeight = 0;
  platform::null::Configuration().Watch = [&](const std::string& line) {
    if (line != "map") return;
    const platform::TBitmap& picture = splash::Form1->Image1->Shown();
    shown = picture.Pixel(picture.Width() / 2, picture.Height() / 2);
    fontHeight = splash::Form1->Font.Height;
    fs::remove("waiting.tmp");
  };

  EXPECT_EQ(RunProgram(), 0) << Journal();

  const int left = (1280 - c.width) / 2, top = (1024 - c.height) / 2;
  const int labelLeft = static_cast<int>(std::lround(8 * std::max(1.0, c.dpi / 96)));
  const int labelTop = c.height - static_cast<int>(std::lround(20 * std::max(1.0, c.dpi / 96)));
  EXPECT_TRUE(Recorded("place " + std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(c.width) +
                       " " + std::to_string(c.height)))
      << Journal();
  EXPECT_TRUE(Recorded("label \"Starting up\" " + std::to_string(labelLeft) + " " + std::to_string(labelTop)))
      << Journal();
  EXPECT_EQ(shown, c.shown);
  EXPECT_EQ(fontHeight, c.fontHeight);
  EXPECT_FALSE(RecordedWith("box")) << Journal();
  // The target outlives the splash here; its folder must outlive the target.
  EXPECT_TRUE(TargetRan());
}

INSTANTIATE_TEST_SUITE_P(
    Startup, DisplayScaleTest,
    ::testing::Values(
        ScaleCase{"At96NothingIsLookedFor", 96, {{"splash@2x.bmp", 82, 62, ForTwo}}, {}, 40, 30, Designed, -11},
        ScaleCase{"BelowOneCountsAsOne", 72, {}, {}, 40, 30, Designed, -11},
        ScaleCase{"At192WithoutFilesThePictureIsEnlarged", 192, {}, {}, 80, 60, Designed, -22},
        ScaleCase{"At192TheFileForTwoIsShownAtItsOwnSize", 192,
                  {{"splash@2x.bmp", 82, 62, ForTwo}, {"splash@250pct.bmp", 100, 75, ForTwoAndAHalf}}, {}, 82, 62,
                  ForTwo, -22},
        ScaleCase{"At192TwoHundredPercentIsTheSame", 192, {{"splash@200pct.bmp", 82, 62, ForTwo}}, {}, 82, 62, ForTwo,
                  -22},
        ScaleCase{"At192ALargerFileIsReducedToFit", 192, {{"splash@250pct.bmp", 100, 75, ForTwoAndAHalf}}, {}, 80, 60,
                  ForTwoAndAHalf, -22},
        ScaleCase{"At192AnUnusableFileIsPassedOver", 192, {{"splash@300pct.bmp", 120, 90, ForTwoAndAHalf}},
                  {"splash@2x.bmp", "splash@200pct.bmp/", "splash@250pct.bmp"}, 80, 60, ForTwoAndAHalf, -22},
        ScaleCase{"At144TheFileForTwoIsReducedToOneAndAHalf", 144, {{"splash@2x.bmp", 80, 60, ForTwo}}, {}, 60, 45,
                  ForTwo, -17},
        ScaleCase{"At120WithoutFilesThePictureIsEnlarged", 120, {}, {}, 50, 38, Designed, -14}),
    [](const ::testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

// The picture's own failures are what they are at 96, whatever is beside it.
TEST_F(StartupTest, AtAnyScaleAMissingPictureFailsAsItDoesUnscaled) {
  platform::null::Configuration().PixelsPerInch = 192;
  Spill("missing@2x.bmp", Slurp("picture.bmp"));
  Configure("missing.bmp", ThisProgram(), "Starting up");
  Spill(TargetModeFile, "record");

  EXPECT_EQ(RunProgram(), 1) << Journal();

  EXPECT_TRUE(Recorded("box \"Lumivel\" none: Cannot open file missing.bmp.\n\nThe file path, its name, or its "
                       "extension may be invalid or they don't exist."))
      << Journal();
  EXPECT_FALSE(RecordedWith("window")) << Journal();
}

}  // namespace
