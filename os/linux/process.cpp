// Linux only. A child process, waited for through a pidfd where the kernel has them.
#include "os/process.h"

#include <signal.h>
#include <string.h>
#include <sys/wait.h>

#include <cerrno>

namespace os {

std::string Describe(const ProcessEnd& end) {
  if (!end.BySignal) return "exit status " + std::to_string(end.Code);
  const char* name = sigabbrev_np(static_cast<int>(end.Code));
  return name ? std::string("SIG") + name : "signal " + std::to_string(end.Code);
}

ProcessId Process::Id() const { return id_ ? static_cast<ProcessId>(id_.Get()) : 0; }

std::optional<ProcessEnd> Process::Ended() {
  if (end_ || !id_) return end_;
  int status = 0;
  pid_t got;
  do {
    got = waitpid(static_cast<pid_t>(id_.Get()), &status, WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got == 0) return std::nullopt;
  if (got < 0) {
    // Collected by somebody else: it has ended, and how is not ours to know.
    end_ = ProcessEnd{};
  } else if (WIFSIGNALED(status)) {
    end_ = ProcessEnd{true, static_cast<std::uint32_t>(WTERMSIG(status))};
  } else if (WIFEXITED(status)) {
    end_ = ProcessEnd{false, static_cast<std::uint32_t>(WEXITSTATUS(status))};
  } else {
    return std::nullopt;  // stopped or continued: it still runs
  }
  return end_;
}

}  // namespace os
