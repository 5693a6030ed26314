// Tests of the change notices, portable: what the tests for every system and those for one share.
#pragma once

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "os/directory_watch.h"
#include "os/file.h"
#include "os/wait.h"

namespace notices {

// Whether the watch reports a change within `wait`. Notices may come asynchronously (Windows),
// so a "no" is only a "no" after waiting.
inline bool ChangeWithin(os::DirectoryWatch& watch, std::chrono::milliseconds wait) {
  const auto end = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (watch.TakeChanges()) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    os::WaitForHandles({watch.Handle()}, left);
  }
}

// How long a change that must come may take: a loaded machine may be slow to deliver it, and
// nothing the tests check depends on how slow. Only a change that never comes waits this long.
constexpr std::chrono::milliseconds Patience{30000};

// Whether a change that must come does.
inline bool ChangeComes(os::DirectoryWatch& watch) { return ChangeWithin(watch, Patience); }

inline void Write(const std::string& name, const std::string& text) {
  const os::File file = os::CreateOrTruncate(name);
  ASSERT_TRUE(file && file.WriteAll(text.data(), text.size()));
}

}  // namespace notices
