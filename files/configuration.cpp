// Portable only. The optional configuration file: picture, target program, status text.
// A read-only file counts as absent, the same rule as for the status file.
#include "files/configuration.h"

#include <cstdint>
#include <string>
#include <utility>

#include "files/file_access.h"
#include "files/line_bounds.h"
#include "files/line_reader.h"

namespace files {

void ApplyConfigurationFile(SplashSettings& settings, SplashView& view) {
  if (!CanOpenForUpdate(settings.ConfigFile)) return;
  {
    // Read no further than three lines can matter, so that a device or a gigabyte line costs
    // the start-up nothing; where the bound falls counts as the end of the file.
    InputFile in(settings.ConfigFile, ConfigurationReadBound);
    const std::pair<std::string*, std::uint64_t> lines[] = {{&settings.PictureFile, PathLineBound},
                                                            {&settings.TargetProgram, PathLineBound},
                                                            {&settings.StatusText, StatusLineBound}};
    for (const auto& [value, bound] : lines) {
      if (in.Eof()) break;
      ReadLine(in, *value, bound);
    }
  }
  // The label and the status file then agree from the first frame.
  view.SetCaption(settings.StatusText);
}

}  // namespace files
