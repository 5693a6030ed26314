// Tests of the names of the pictures drawn for a scaled display.
#include "files/scaled_picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace files {
namespace {

struct NameCase {
  const char* picture;
  const char* expected;  // with "@2x" inserted
};

TEST(ScaledPictureTest, TheSuffixGoesBeforeTheLastComponentsExtension) {
  const NameCase cases[] = {
      {"splash.bmp", "splash@2x.bmp"},
      {"splash", "splash@2x"},
      {"splash.final.bmp", "splash.final@2x.bmp"},
      {"pictures/splash.bmp", "pictures/splash@2x.bmp"},
      {"my.pictures/splash", "my.pictures/splash@2x"},
      {".splash", ".splash@2x"},
      {"pictures/.splash", "pictures/.splash@2x"},
      {"splash.", "splash@2x."},
  };
  for (const NameCase& c : cases) EXPECT_EQ(InsertBeforeExtension(c.picture, "@2x"), c.expected) << c.picture;
}

std::vector<std::string> Names(double scale) {
  std::vector<std::string> names;
  for (const ScaledPictureName& name : ScaledPictureNames("s.bmp", scale))
    names.push_back(name.Name + (name.Exact ? " exact" : ""));
  return names;
}

TEST(ScaledPictureTest, TheScalesOwnFilesComeFirstThenTheLargerOnesFromTheNearest) {
  using Names_ = std::vector<std::string>;
  EXPECT_EQ(Names(1), Names_{});
  EXPECT_EQ(Names(0.75), Names_{});
  EXPECT_EQ(Names(2), (Names_{"s@2x.bmp exact", "s@200pct.bmp exact", "s@250pct.bmp", "s@300pct.bmp"}));
  EXPECT_EQ(Names(1.5), (Names_{"s@150pct.bmp exact", "s@175pct.bmp", "s@2x.bmp", "s@200pct.bmp", "s@250pct.bmp",
                                "s@300pct.bmp"}));
  // 200 pixels per inch: no file is drawn for it.
  EXPECT_EQ(Names(200.0 / 96), (Names_{"s@250pct.bmp", "s@300pct.bmp"}));
  EXPECT_EQ(Names(3), (Names_{"s@300pct.bmp exact"}));
  EXPECT_EQ(Names(4), Names_{});
  // Windows' 125 percent is 120 pixels per inch; a resource of 119.8 means the same.
  EXPECT_EQ(Names(119.8 / 96).front(), "s@125pct.bmp exact");
}

}  // namespace
}  // namespace files
