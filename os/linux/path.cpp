// Linux only. Where the running executable lives.
#include "os/path.h"

#include <limits.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace os {

const char* const PathDelimiters = "/";

namespace {

// /proc/self/exe names the file that was executed, whatever argv[0] or the current directory
// say, links resolved. Empty without /proc, or when the path is longer than the kernel will
// spell out (PATH_MAX).
std::string FromProc() {
  std::string path(256, '\0');
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) return std::string();
    if (static_cast<std::size_t>(n) < path.size()) {
      path.resize(static_cast<std::size_t>(n));
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// The name execve was given, which the kernel keeps for us without /proc. It is relative to the
// directory the program started in, which it never leaves, so a relative name still finds the
// same file; it is made absolute where that stays short enough to open.
std::string FromExecName() {
  const auto* given = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (given == nullptr || *given == '\0') return std::string();
  const std::string name = given;
  const std::unique_ptr<char, decltype(&std::free)> real(realpath(given, nullptr), &std::free);
  if (real) return real.get();
  if (name[0] == '/') return name;
  const std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
  if (cwd && std::string(cwd.get()).size() + 1 + name.size() < PATH_MAX) return std::string(cwd.get()) + "/" + name;
  return name;
}

}  // namespace

std::string ExecutablePath() {
  const std::string fromProc = FromProc();
  return fromProc.empty() ? FromExecName() : fromProc;
}

}  // namespace os
