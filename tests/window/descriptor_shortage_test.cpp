// Window tests: the real program when it runs out of descriptors while it waits. The status file
// is still there, so failing to open it says nothing about the target: the splash must go on
// waiting, not end as if the target had started.
#include "tests/window/splash_harness.h"

#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>

namespace windowtest {
namespace {

// The lowest descriptor number the process does not hold, from /proc; -1 when it cannot be read.
int LowestFreeDescriptor(pid_t pid) {
  std::set<int> held;
  DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
  if (dir == nullptr) return -1;
  while (const dirent* entry = readdir(dir))
    if (entry->d_name[0] != '.') held.insert(std::atoi(entry->d_name));
  closedir(dir);
  int lowest = 0;
  while (held.count(lowest) != 0) ++lowest;
  return lowest;
}

// Times the process has gone to sleep of its own accord, from /proc: every wake-up of the
// message loop (a tick, a notice) ends in one.
long WakeUps(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  return -1;
}

using DescriptorShortageTest = SplashTest;

TEST_F(DescriptorShortageTest, OutOfDescriptorsTheSplashKeepsWaitingAndItsLabel) {
  if (UnderWine()) GTEST_SKIP() << "the Windows program's handles are not Linux descriptors";
  InstallIdleTarget();
  WritePicture("LumivelBackgroundPicture.bmp", 200, 150);
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForWindow());
  const auto step1 = BandFor("Step 1 of 5");
  ASSERT_FALSE(step1.empty());

  // No new descriptor for the splash: its soft limit becomes the lowest number it does not hold.
  // A tick holds one only for the moment of a probe, so the smallest of a few readings is the
  // number it holds between ticks.
  int lowest = LowestFreeDescriptor(pid_);
  for (int reading = 0; reading < 5; ++reading) lowest = std::min(lowest, LowestFreeDescriptor(pid_));
  ASSERT_GE(lowest, 0);
  rlimit limit;
  ASSERT_EQ(prlimit(pid_, RLIMIT_NOFILE, nullptr, &limit), 0);
  const rlim_t allowed = limit.rlim_cur;
  limit.rlim_cur = static_cast<rlim_t>(lowest);
  ASSERT_EQ(prlimit(pid_, RLIMIT_NOFILE, &limit, nullptr), 0);

  // A new status, and its notice, while nothing can be opened; then ticks go by.
  ReportStatus("Step 2 of 5");
  const long before = WakeUps(pid_);
  ASSERT_GE(before, 0);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (WakeUps(pid_) >= 0 && WakeUps(pid_) - before < 5 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(Running()) << "the splash ended while the status file was still there";
  EXPECT_EQ(Grab(LabelBand()), step1) << "the label is left as it was";

  limit.rlim_cur = allowed;
  ASSERT_EQ(prlimit(pid_, RLIMIT_NOFILE, &limit, nullptr), 0);
  EXPECT_TRUE(WaitForChange(LabelBand(), step1, 3s)) << "once it can open files it reads the new status";
  ASSERT_EQ(std::remove(WorkPath("waiting.tmp").c_str()), 0);
  EXPECT_EQ(WaitForExit(), 0);
}

}  // namespace
}  // namespace windowtest
