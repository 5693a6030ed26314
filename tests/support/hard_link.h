// Test support, portable. A second name for an existing file, made with the system's own call.
#pragma once

#include <string>

namespace testsupport {

// Makes `name` another name of the existing file `existing` (link on Linux, CreateHardLinkA on
// Windows); false when the system refuses.
bool MakeHardLink(const std::string& existing, const std::string& name);

}  // namespace testsupport
