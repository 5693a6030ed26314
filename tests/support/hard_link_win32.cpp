// Test support, Windows only. Hard links with CreateHardLinkA.
#include "tests/support/hard_link.h"

#include <windows.h>

namespace testsupport {

bool MakeHardLink(const std::string& existing, const std::string& name) {
  // CreateHardLinkA: the new name comes first; fails by returning zero.
  return CreateHardLinkA(name.c_str(), existing.c_str(), nullptr) != 0;
}

}  // namespace testsupport
