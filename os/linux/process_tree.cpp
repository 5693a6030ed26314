// Linux only. Sessions and parents, from /proc/<pid>/stat.
#include "os/process_tree.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

namespace os {
namespace {

struct Lineage {
  ProcessId Parent = 0;
  ProcessId Session = 0;
};

// The fields after the command name, whose parentheses may hold anything, spaces and ')' too:
// the last ')' ends it. Nothing once the process is gone.
std::optional<Lineage> ReadLineage(ProcessId pid) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%lld/stat", static_cast<long long>(pid));
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char text[1024];
  ssize_t got;
  do {
    got = read(fd, text, sizeof text - 1);
  } while (got < 0 && errno == EINTR);
  close(fd);
  if (got <= 0) return std::nullopt;
  text[got] = '\0';
  const char* end = std::strrchr(text, ')');
  if (!end) return std::nullopt;
  char state;
  long long parent, group, session;
  if (std::sscanf(end + 1, " %c %lld %lld %lld", &state, &parent, &group, &session) != 4) return std::nullopt;
  return Lineage{parent, session};
}

}  // namespace

ProcessId CurrentProcessId() { return getpid(); }

bool DescendsFrom(ProcessId candidate, ProcessId ancestor) {
  if (candidate <= 0 || ancestor <= 0) return false;
  // A chain of parents is never longer than the processes the system can hold, and a process
  // that dies meanwhile ends it.
  for (int step = 0; step < 4096 && candidate > 1; ++step) {
    if (candidate == ancestor) return true;
    const std::optional<Lineage> lineage = ReadLineage(candidate);
    if (!lineage) return false;
    // The kernel never gives a live session's id to another process.
    if (lineage->Session == ancestor) return true;
    candidate = lineage->Parent;
  }
  return false;
}

}  // namespace os
