// Portable only, over os/. The one test of whether a file is there.
#include "files/file_access.h"

#include "os/file.h"

namespace files {

bool CanOpenForUpdate(const std::string& name) { return static_cast<bool>(os::OpenForUpdate(name)); }

}  // namespace files
