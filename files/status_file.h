// Portable only, over os/. The status file "waiting.tmp": written once at start, then polled for
// the label.
// The target deletes it to say it is up; this layer only reports that, the caller ends the process.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "os/file.h"
#include "files/file_access.h"
#include "files/splash_view.h"

namespace files {

inline const std::string StatusFileName = "waiting.tmp";

// How often the status file is polled while the target starts.
constexpr std::chrono::milliseconds PollInterval{100};

enum class PollResult { KeepWaiting, StatusFileGone };

// Makes the status file hold exactly text, with no line terminator. When it cannot be opened for
// writing (a directory, a read-only file), says "The file could not be saved" once and leaves it.
void WriteStatusFile(const std::string& text, SplashView& view);

// One poll: when the status file is gone, switches polling off and says so; otherwise shows its
// first line as the caption, every poll, even when unchanged. A probe that could not tell (our own
// descriptors or memory ran short) leaves the caption as it is; the next poll tries again.
PollResult PollStatusFile(SplashView& view);

// The file operations a poll uses; tests replace them to reach outcomes the file system cannot
// produce on demand (a probe that passes and then fails, one that cannot tell, an input open that
// fails after that).
struct StatusFileAccess {
  std::function<ProbeAnswer(const std::string&)> Probe;
  std::function<os::File(const std::string&)> OpenInput;
};
StatusFileAccess RealStatusFileAccess();
PollResult PollStatusFile(SplashView& view, const StatusFileAccess& access);

}  // namespace files
