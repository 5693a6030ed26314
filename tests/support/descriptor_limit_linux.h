// Test support, Linux only. A scope in which this process can open no descriptor at all: every
// open fails with EMFILE, as when a program has used up its allowance.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace testsupport {

class NoFreeDescriptors {
 public:
  // The soft limit becomes the lowest free descriptor's number: a new descriptor would be at
  // least that, so none is given, while those already open stay usable.
  NoFreeDescriptors() {
    EXPECT_EQ(getrlimit(RLIMIT_NOFILE, &saved_), 0);
    const int lowest = open("/dev/null", O_RDONLY | O_CLOEXEC);
    EXPECT_GE(lowest, 0);
    close(lowest);
    rlimit limit = saved_;
    limit.rlim_cur = static_cast<rlim_t>(lowest);
    EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
  }
  ~NoFreeDescriptors() { setrlimit(RLIMIT_NOFILE, &saved_); }
  NoFreeDescriptors(const NoFreeDescriptors&) = delete;
  NoFreeDescriptors& operator=(const NoFreeDescriptors&) = delete;

 private:
  rlimit saved_{};
};

}  // namespace testsupport
