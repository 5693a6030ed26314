// Portable only. The values the start-up sequence works with, at their built-in defaults.
#pragma once

#include <string>

namespace files {

struct SplashSettings {
  std::string PictureFile = "LumivelBackgroundPicture.bmp";  // the picture to show
  std::string TargetProgram = "Demo.exe";  // relative to the directory of the running executable
  std::string StatusText = "Loading . . .";  // written to the status file and shown first
  const std::string ConfigFile = "LumivelConfiguration.cfg";  // never replaced
};

}  // namespace files
