// Portable interface, implemented in os/linux and os/win32. A program we started and may wait for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "os/owned_handle.h"
#include "os/process_tree.h"

namespace os {

// How a program ended: its exit status, or the signal that ended it (Linux only).
struct ProcessEnd {
  bool BySignal = false;
  std::uint32_t Code = 0;  // the exit status, or the signal's number

  bool Success() const { return !BySignal && Code == 0; }
};

// As a user reads it: "exit status 3", or the signal's name ("SIGSEGV"). A Windows status that
// is an exception code (0xC0000005 for an access violation) is given in hexadecimal, as
// Windows itself writes those.
std::string Describe(const ProcessEnd& end);

// Owns a started program's handle; the program runs on when this goes.
class Process {
 public:
  using Native = OwnedHandle::Native;
  static constexpr Native Invalid = OwnedHandle::Invalid;

  Process() = default;
  // Linux: the child's process id, and a descriptor that turns readable when it ends (-1 where
  // the system has none). Windows: the process handle, twice.
  Process(std::intptr_t id, Native waitHandle) : id_(id), wait_(waitHandle) {}

  explicit operator bool() const { return static_cast<bool>(id_); }
  // What a message loop waits on: readable (Linux) or signalled (Windows) once the program has
  // ended. Invalid when there is none to wait on: then ask Ended() from time to time.
  Native WaitHandle() const { return wait_.Get(); }

  // The system's id for it, while it runs and until it is collected; 0 for none.
  ProcessId Id() const;

  // Without waiting: how it ended, once it has (the first answer collects it, and later calls
  // give the same); nothing while it runs.
  std::optional<ProcessEnd> Ended();

 private:
  // What Ended() asks: the process id on Linux, which holds nothing; the handle on Windows, which
  // wait_ holds.
  Owned<KeepNative> id_;
  // The one the system holds for us: the pidfd on Linux, the process handle on Windows.
  OwnedHandle wait_;
  std::optional<ProcessEnd> end_;
};

}  // namespace os
