// Portable only, over os/. Pictures drawn for a scaled display.
#include "files/scaled_picture.h"

#include <cmath>
#include <cstring>

#include "os/path.h"

namespace files {
namespace {

struct Suffix {
  const char* Text;
  double Scale;
};

// In order of scale; "@2x" and "@200pct" are the same, the shorter one tried first.
constexpr Suffix Suffixes[] = {{"@125pct", 1.25}, {"@150pct", 1.5}, {"@175pct", 1.75}, {"@2x", 2.0},
                               {"@200pct", 2.0},  {"@250pct", 2.5}, {"@300pct", 3.0}};

// Half a dot per inch at 96: a display is at a scale when its DPI rounds to it.
constexpr double SameScale = 0.5 / 96;

}  // namespace

std::string InsertBeforeExtension(const std::string& picture, const std::string& suffix) {
  std::size_t nameStart = 0;
  for (std::size_t i = picture.size(); i > 0; --i) {
    const char c = picture[i - 1];
    if (c == '/' || (c != '\0' && std::strchr(os::PathDelimiters, c))) {
      nameStart = i;
      break;
    }
  }
  const std::size_t dot = picture.rfind('.');
  const bool hasExtension = dot != std::string::npos && dot > nameStart;
  const std::size_t at = hasExtension ? dot : picture.size();
  return picture.substr(0, at) + suffix + picture.substr(at);
}

std::vector<ScaledPictureName> ScaledPictureNames(const std::string& picture, double scale) {
  std::vector<ScaledPictureName> names;
  if (!(scale > 1 + SameScale)) return names;
  for (const Suffix& s : Suffixes)
    if (std::fabs(s.Scale - scale) <= SameScale) names.push_back({InsertBeforeExtension(picture, s.Text), s.Scale, true});
  for (const Suffix& s : Suffixes)
    if (s.Scale > scale + SameScale) names.push_back({InsertBeforeExtension(picture, s.Text), s.Scale, false});
  return names;
}

}  // namespace files
