// Test support, Linux only. Counts this process's open file descriptors, so a test can tell that
// nothing it opened was left open.
#pragma once

#include <dirent.h>

namespace testsupport {

inline int OpenFdCount() {
  int count = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d) != nullptr) ++count;
    closedir(d);
  }
  return count;
}

}  // namespace testsupport
