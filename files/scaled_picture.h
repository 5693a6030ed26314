// Portable only, over os/. Pictures drawn for a scaled display, found beside the picture by name:
// "@2x", "@125pct", "@150pct", "@175pct", "@200pct", "@250pct" or "@300pct" before its extension.
#pragma once

#include <string>
#include <vector>

namespace files {

struct ScaledPictureName {
  std::string Name;
  double Scale = 1;    // what the file is drawn for: 2 for "@2x" and "@200pct" alike
  bool Exact = false;  // drawn for the display's scale itself
};

// The files to try for `picture` on a display of `scale`, best first: those drawn for that very
// scale, then the larger ones from the nearest up (to be reduced to fit). None at a scale of 1 or
// less, and none larger than the largest there is.
std::vector<ScaledPictureName> ScaledPictureNames(const std::string& picture, double scale);

// `picture` with `suffix` put before its extension: the dot after the last path delimiter, unless
// that dot begins the file's name; at the end where it has none.
std::string InsertBeforeExtension(const std::string& picture, const std::string& suffix);

}  // namespace files
