// Portable interface, implemented in os/linux and os/win32. A program we started and may wait for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace os {

// How a program ended: its exit status, or the signal that ended it (POSIX only).
struct ProcessEnd {
  bool bySignal = false;
  std::uint32_t code = 0;  // the exit status, or the signal's number

  bool Success() const { return !bySignal && code == 0; }
};

// As a user reads it: "exit status 3", or the signal's name ("SIGSEGV"). A Windows status that
// is an exception code (0xC0000005 for an access violation) is given in hexadecimal, as
// Windows itself writes those.
std::string Describe(const ProcessEnd& end);

// Owns a started program's handle; the program runs on when this goes.
class Process {
 public:
  using Native = std::intptr_t;
  static constexpr Native Invalid = -1;

  Process() = default;
  // POSIX: the child's process id, and a descriptor that turns readable when it ends (-1 where
  // the system has none). Windows: the process handle, twice.
  Process(std::intptr_t id, Native waitHandle) : id_(id), wait_(waitHandle) {}
  ~Process() { Release(); }
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  explicit operator bool() const { return id_ != Invalid; }
  // What a message loop waits on: readable (POSIX) or signalled (Windows) once the program has
  // ended. Invalid when there is none to wait on: then ask Ended() from time to time.
  Native WaitHandle() const { return wait_; }

  // Without waiting: how it ended, once it has (the first answer collects it, and later calls
  // give the same); nothing while it runs.
  std::optional<ProcessEnd> Ended();

 private:
  void Release();

  std::intptr_t id_ = Invalid;
  Native wait_ = Invalid;
  std::optional<ProcessEnd> end_;
};

}  // namespace os
