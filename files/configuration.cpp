// Portable only. The optional configuration file: picture, target program, status text.
// A read-only file counts as absent, the same rule as for the status file.
#include "files/configuration.h"

#include "files/file_access.h"
#include "files/line_reader.h"

namespace files {

void ApplyConfigurationFile(SplashSettings& settings, SplashView& view) {
  if (!CanOpenForUpdate(settings.ConfigFile)) return;
  {
    InputFile in(settings.ConfigFile);
    for (std::string* value : {&settings.PictureFile, &settings.TargetProgram, &settings.StatusText}) {
      if (in.Eof()) break;
      ReadLine(in, *value);
    }
  }
  // The label and the status file then agree from the first frame.
  view.SetCaption(settings.StatusText);
}

}  // namespace files
