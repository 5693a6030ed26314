// Portable only, over os/. Where the target program is found: beside the running executable.
#include "files/launch_path.h"

#include "os/path.h"

namespace files {

std::optional<std::string> LaunchPath(const std::string& exeName, const std::string& targetProgram) {
  if (exeName.empty()) return std::nullopt;
  return os::ExtractFilePath(exeName) + targetProgram;
}

}  // namespace files
