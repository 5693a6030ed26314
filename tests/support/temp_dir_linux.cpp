// Test support, Linux only. Counting the descriptors this process holds.
#include "tests/support/temp_dir.h"

#include <dirent.h>

namespace testsupport {

// Every entry of /proc/self/fd, the one this listing opens included, along with "." and "..":
// the same on every call.
long OpenFileCount() {
  long count = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d) != nullptr) ++count;
    closedir(d);
  }
  return count;
}

}  // namespace testsupport
