// Portable only, over os/. How this layer opens files, and its one read-only rule.
#include "files/file_access.h"

namespace files {

bool CanOpenForUpdate(const std::string& name) { return static_cast<bool>(os::OpenForUpdate(name)); }

os::File OpenForInput(const std::string& name) { return os::OpenForReading(name); }

os::File OpenForOutput(const std::string& name) { return os::CreateOrTruncate(name); }

}  // namespace files
