// Unit tests, X11 only: fontconfig's matches kept between starts, and what makes them stale.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/x11/font_match_cache.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::x11::CharacterRanges;
using platform::x11::DisplayKey;
using platform::x11::FindFontMatch;
using platform::x11::FindFontMatchForDrawing;
using platform::x11::KeepFontMatch;
using platform::x11::KeepGlyphs;
using platform::x11::LoadFontMatches;

// Fontconfig reads a configuration of the test's own, which takes in the system's, so that a
// configuration file can be touched; the cache goes to the test's folder.
class FontMatchCacheTest : public testsupport::TempDirTest {
 public:  // the cases below change it through a reference
  // Order matters here: the cache folder and configuration file are set in the environment before
  // fontconfig is reinitialised, so that fontconfig reads the test's configuration. The font is
  // opened only after that. The case is skipped when there is no display or no matching font.
  void SetUp() override {
    TempDirTest::SetUp();
    checkOpenFiles_ = false;  // fontconfig keeps its caches open
    display_ = XOpenDisplay(nullptr);
    if (!display_) GTEST_SKIP() << "no X display";
    // The cases read this folder's file by the relative path cache/lumivel/font-matches.
    Remember("XDG_CACHE_HOME", Dir() + "/cache");
    config_ = Dir() + "/fonts.conf";
    // The system configuration is included with ignore_missing, so a machine without it still
    // parses; this is the file the first configuration case touches.
    std::ofstream(config_) << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                              "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n</fontconfig>\n";
    Remember("FONTCONFIG_FILE", config_);
    // Makes fontconfig drop its state and reread FONTCONFIG_FILE and the rest of the environment
    // set just above.
    ASSERT_TRUE(FcInitReinitialize());
    font_ = XftFontOpen(display_, DefaultScreen(display_), XFT_FAMILY, XftTypeString, "MS Sans Serif",
                        XFT_PIXEL_SIZE, XftTypeDouble, 11.0, nullptr);
    if (!font_) GTEST_SKIP() << "fontconfig has no font here";
  }

  // Variables are restored newest first, so one remembered twice ends at its value from before the
  // first Remember; an empty saved value unsets it. Fontconfig is then reinitialised to match the
  // restored environment.
  void TearDown() override {
    if (font_) XftFontClose(display_, font_);
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) it->second.empty() ? unsetenv(it->first.c_str())
                                                                                   : setenv(it->first.c_str(), it->second.c_str(), 1);
    FcInitReinitialize();
    if (display_) XCloseDisplay(display_);
    TempDirTest::TearDown();
  }

  // Records the earlier value, or "" when unset, before overwriting, so TearDown or a case can put
  // it back.
  void Remember(const std::string& name, const std::string& value) {
    const char* before = std::getenv(name.c_str());
    saved_.emplace_back(name, before ? before : "");
    setenv(name.c_str(), value.c_str(), 1);
  }

  // Gives the font file path of a pattern, or "" when it has none; the string copies fontconfig's
  // text, which the pattern owns.
  std::string FileOf(FcPattern* pattern) {
    FcChar8* file = nullptr;
    return FcPatternGetString(pattern, FC_FILE, 0, &file) == FcResultMatch ? reinterpret_cast<char*>(file) : "";
  }

  Display* display_ = nullptr;
  XftFont* font_ = nullptr;
  std::string config_;
  // A stack of name and earlier value, pushed by Remember and popped in reverse.
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(FontMatchCacheTest, AKeptMatchIsFoundForItsFamilyAndSizeOnlyAndOpensTheSameFont) {
  // The temporary folder is new, so no file has been written yet.
  ASSERT_FALSE(LoadFontMatches()) << "nothing kept yet";
  KeepFontMatch(display_, "MS Sans Serif", 11, font_->pattern);
  struct stat st;
  ASSERT_EQ(stat("cache/lumivel/font-matches", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "a user's fonts are nobody else's business";

  ASSERT_TRUE(LoadFontMatches());
  FcPattern* kept = FindFontMatch(display_, "MS Sans Serif", 11);
  ASSERT_NE(kept, nullptr);
  // Checks that the kept match names the same font file as Xft's own match.
  EXPECT_EQ(FileOf(kept), FileOf(font_->pattern));
  XftFont* opened = XftFontOpenPattern(display_, kept);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->ascent, font_->ascent);
  EXPECT_EQ(opened->descent, font_->descent);
  EXPECT_EQ(opened->max_advance_width, font_->max_advance_width);
  XftFontClose(display_, opened);

  // A different size or family finds nothing.
  EXPECT_EQ(FindFontMatch(display_, "MS Sans Serif", 12), nullptr);
  EXPECT_EQ(FindFontMatch(display_, "Courier", 11), nullptr);
}

// Glyphs kept with a match come back with it at the next start, and go with it when the match is
// kept anew; glyphs that belong to no match before them make the file unusable.
TEST_F(FontMatchCacheTest, GlyphsKeptWithAMatchComeBackWithItAndGoWithIt) {
  const std::string here = DisplayKey(display_);
  // Returns "no match" to tell a missing match apart from empty glyphs; the caller destroys the
  // pattern it is given.
  const auto keptGlyphs = [&](int pixelSize) -> std::string {
    CharacterRanges characters;
    std::string glyphs;
    FcPattern* kept = FindFontMatchForDrawing(here, "MS Sans Serif", pixelSize, characters, glyphs);
    if (kept) FcPatternDestroy(kept);
    return kept ? glyphs : "no match";
  };
  KeepFontMatch(display_, "MS Sans Serif", 11, font_->pattern);
  KeepGlyphs(here, "MS Sans Serif", 11, "glyphs of eleven");
  // Size 12 has no kept match, so these glyphs are not returned for it.
  KeepGlyphs(here, "MS Sans Serif", 12, "glyphs of no match");
  // The expectation below shows that this text, which holds a tab, does not replace the glyphs
  // kept before it.
  KeepGlyphs(here, "MS Sans Serif", 11, "glyphs\tthat would split the line");
  ASSERT_TRUE(LoadFontMatches());
  EXPECT_EQ(keptGlyphs(11), "glyphs of eleven");
  EXPECT_EQ(keptGlyphs(12), "no match");

  const std::string file = testsupport::ReadBytes("cache/lumivel/font-matches");
  const std::size_t match = file.find("\nmatch\t") + 1, glyphs = file.find("\nglyphs\t") + 1;
  ASSERT_LT(match, glyphs);
  const std::string line = file.substr(glyphs, file.find('\n', glyphs) + 1 - glyphs);
  // Moves the glyphs line ahead of its match. With "h\nmatch\tM\nglyphs\tG\n", match is 2 and
  // glyphs is 10, which gives "h\nglyphs\tG\nmatch\tM\n".
  const std::string before = file.substr(0, match) + line + file.substr(match, glyphs - match) +
                             file.substr(glyphs + line.size());
  // The second damaged text repeats the glyphs line at the end, where it follows another glyphs
  // line instead of a match.
  for (const std::string& damaged : {before, file + line}) {
    testsupport::WriteBytes("cache/lumivel/font-matches", damaged);
    EXPECT_FALSE(LoadFontMatches());
  }
  // Writing the undamaged text back and loading it shows that the failures came only from the
  // moved or repeated line.
  testsupport::WriteBytes("cache/lumivel/font-matches", file);
  ASSERT_TRUE(LoadFontMatches());

  // Keeping the match anew drops its glyphs, so the result is "" rather than "no match".
  KeepFontMatch(display_, "MS Sans Serif", 11, font_->pattern);
  ASSERT_TRUE(LoadFontMatches());
  EXPECT_EQ(keptGlyphs(11), "");
}

// Whatever fontconfig would read differently next time makes the kept matches unusable.
TEST_F(FontMatchCacheTest, AChangedConfigurationEnvironmentOrFileIsNotUsed) {
  // Each change gets the fixture so that it can call Remember and reach config_.
  const struct Case {
    const char* name;
    std::function<void(FontMatchCacheTest&)> change;
  } cases[] = {
      {"a configuration file touched",
       [](FontMatchCacheTest& t) {
         // A fixed past time, which differs from the modification time of the file just written.
         const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
         ASSERT_EQ(utimensat(AT_FDCWD, t.config_.c_str(), times, 0), 0);
       }},
      {"another language", [](FontMatchCacheTest& t) { t.Remember("LANG", "ja_JP.UTF-8"); }},
      {"FreeType told to render otherwise",
       [](FontMatchCacheTest& t) { t.Remember("FREETYPE_PROPERTIES", "truetype:interpreter-version=35"); }},
      {"another fontconfig file named", [](FontMatchCacheTest& t) { t.Remember("FONTCONFIG_FILE", t.config_ + "x"); }},
      {"the file cut short",
       [](FontMatchCacheTest&) {
         const std::string text = testsupport::ReadBytes("cache/lumivel/font-matches");
         testsupport::WriteBytes("cache/lumivel/font-matches", text.substr(0, text.rfind('\t')));
       }},
      {"another program's file", [](FontMatchCacheTest&) { testsupport::WriteBytes("cache/lumivel/font-matches", "x\n"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken so that only the variables this case adds are undone below, leaving SetUp's for
    // TearDown.
    const auto saved = saved_;
    // Written afresh each time, since the previous case may have damaged the file.
    KeepFontMatch(display_, "MS Sans Serif", 11, font_->pattern);
    ASSERT_TRUE(LoadFontMatches());
    c.change(*this);
    EXPECT_FALSE(LoadFontMatches());
    EXPECT_EQ(FindFontMatch(display_, "MS Sans Serif", 11), nullptr);
    // Back as it was for the next case.
    while (saved_.size() > saved.size()) {
      const auto& [name, value] = saved_.back();
      value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
      saved_.pop_back();
    }
  }
}

}  // namespace
