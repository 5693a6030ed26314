// Portable only.
#include "platform/sysutils.h"

#include "os/path.h"

namespace platform {

std::string ExtractFilePath(const std::string& path) { return os::DirectoryPart(path); }

}  // namespace platform
