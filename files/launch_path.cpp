// Portable only. Where the target program is found: beside the running executable.
#include "files/launch_path.h"

namespace files {

std::string LaunchPath(const std::string& exeName, const std::string& targetProgram) {
  const std::size_t slash = exeName.rfind('/');
  const std::string directory = slash == std::string::npos ? std::string() : exeName.substr(0, slash + 1);
  return directory + targetProgram;
}

}  // namespace files
