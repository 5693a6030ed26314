// Test support, Linux only. Hard links with link(2).
#include "tests/support/hard_link.h"

#include <unistd.h>

namespace testsupport {

bool MakeHardLink(const std::string& existing, const std::string& name) {
  return link(existing.c_str(), name.c_str()) == 0;
}

}  // namespace testsupport
