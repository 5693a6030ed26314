// Portable only. The optional configuration file: picture, target program, status text.
// It never fails visibly; a file that cannot be opened for update is ignored entirely.
#pragma once

#include "files/settings.h"
#include "files/splash_view.h"

namespace files {

// Replaces PictureFile, TargetProgram and StatusText with the file's first three lines, as far
// as the file reaches; see ReadLine for where the data ends, and line_bounds.h for how much of
// each line is kept and how far the file is read. After applying a file, the caption shows
// StatusText, never the picture's name. An unusable file changes nothing, caption included.
void ApplyConfigurationFile(SplashSettings& settings, SplashView& view);

}  // namespace files
