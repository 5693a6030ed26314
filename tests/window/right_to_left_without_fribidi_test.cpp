// Window tests: where no FriBidi can be loaded, the real program still shows its label, and
// right-to-left text keeps the order it is written in.
#include "tests/window/splash_harness.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace windowtest {
namespace {

const std::string Alef = "\xD7\x90", Bet = "\xD7\x91";
// Left-to-right override and pop: the characters between are drawn in the order written.
const std::string LeftToRight = "\xE2\x80\xAD", Pop = "\xE2\x80\xAC";

bool SomeFontHasHebrew() {
  FcPattern* pattern = FcPatternCreate();
  FcCharSet* charset = FcCharSetCreate();
  FcCharSetAddChar(charset, 0x05D0);
  FcPatternAddCharSet(pattern, FC_CHARSET, charset);
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  const bool found = fonts && fonts->nfont > 0;
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcCharSetDestroy(charset);
  FcPatternDestroy(pattern);
  return found;
}

void WriteNotALibrary(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << "not a shared library\n";
}

// Both places the program looks for FriBidi hold a file of its name that is no library: the
// dynamic loader stops at the first libfribidi.so.0 it finds on LD_LIBRARY_PATH, so the system's
// is never reached, and the one in lib/ beside the program does not load either.
class WithoutFriBidiTest : public SplashTest {
 protected:
  void SetUp() override {
    SplashTest::SetUp();
    if (HasFatalFailure()) return;
    if (UnderWine()) GTEST_SKIP() << "the Windows build leaves right-to-left text to GDI";
    if (!SomeFontHasHebrew()) GTEST_SKIP() << "no installed font has Hebrew (fonts-dejavu-core has)";
    const std::string hidden = WorkPath("hidden-libraries");
    WriteNotALibrary(hidden + "/libfribidi.so.0");
    WriteNotALibrary(AppDir() + "/lib/libfribidi.so.0");
    if (const char* path = std::getenv("LD_LIBRARY_PATH")) previous_ = path;
    setenv("LD_LIBRARY_PATH", hidden.c_str(), 1);
    WritePicture("LumivelBackgroundPicture.bmp", 400, 300);
    InstallIdleTarget();
    ASSERT_NO_FATAL_FAILURE(StartAndWaitForWindow());
  }

  void TearDown() override {
    if (previous_) setenv("LD_LIBRARY_PATH", previous_->c_str(), 1);
    else unsetenv("LD_LIBRARY_PATH");
    SplashTest::TearDown();
  }

 private:
  std::optional<std::string> previous_;
};

TEST_F(WithoutFriBidiTest, RightToLeftTextKeepsItsWrittenOrder) {
  const auto hebrew = BandFor(Alef + Bet);
  const auto written = BandFor(LeftToRight + Alef + Bet + Pop);
  const auto visual = BandFor(LeftToRight + Bet + Alef + Pop);
  ASSERT_FALSE(hebrew.empty());
  ASSERT_FALSE(written.empty());
  ASSERT_FALSE(visual.empty());
  // Alef is drawn first from the left, as written; the direction controls are not drawn.
  EXPECT_EQ(hebrew, written);
  EXPECT_NE(hebrew, visual);
}

}  // namespace
}  // namespace windowtest
