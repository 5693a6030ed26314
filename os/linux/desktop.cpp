// Linux only. The desktop's "open" over posix_spawn: an executable starts directly,
// anything else goes to xdg-open. A program that is not followed is detached by a short-lived
// vfork-style child in between; one that is followed is our own child, watched through a pidfd.
#include "os/desktop.h"

#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace os {
namespace {

// The directory list execvp falls back to when PATH is unset.
constexpr const char* DefaultPath = "/bin:/usr/bin";

bool IsExecutableFile(const struct stat& st) {
  return S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

// Looked up here, not by posix_spawnp: a miss must be NoAssociation rather than a failed exec,
// and posix_spawnp would hand a file the kernel cannot run to /bin/sh.
std::string FindOnPath(const char* name) {
  const char* env = std::getenv("PATH");
  const std::string path = env ? env : DefaultPath;
  std::size_t begin = 0;
  while (begin <= path.size()) {
    std::size_t end = path.find(':', begin);
    if (end == std::string::npos) end = path.size();
    // An empty entry means the current directory, as it does for execvp.
    const std::string dir = end == begin ? "." : path.substr(begin, end - begin);
    const std::string candidate = dir + "/" + name;
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    begin = end + 1;
  }
  return std::string();
}

// Defaults for every signal and nothing blocked, so that a caller's SIG_IGN for SIGPIPE or
// SIGCHLD, or a blocked signal, which exec keeps, cannot silently change how the new program
// behaves; and its own session, so a terminal hang-up or a signal to the caller's process group
// spares it.
class CleanStart {
 public:
  CleanStart() {
    posix_spawnattr_init(&attributes_);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes_, &all);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~CleanStart() { posix_spawnattr_destroy(&attributes_); }
  CleanStart(const CleanStart&) = delete;
  CleanStart& operator=(const CleanStart&) = delete;
  const posix_spawnattr_t* Get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

struct Launch {
  const char* program;
  char* const* argv;
  int error;  // written by the intermediate child, which shares our memory
};

// The intermediate child: it shares our memory and we are suspended until it exits, so it may
// call posix_spawn and hand the result back in `job`. Its exit hands the new program to init (or
// the nearest subreaper), which reaps it, so the caller never owns a zombie.
__attribute__((no_sanitize_address)) int SpawnDetached(void* argument) {
  auto* job = static_cast<Launch*>(argument);
  const CleanStart attributes;
  pid_t pid;
  // posix_spawn, never posix_spawnp or execvp: those hand a file the kernel cannot run (ENOEXEC)
  // to /bin/sh. It returns only once the exec has succeeded or failed, with its errno.
  job->error = posix_spawn(&pid, job->program, nullptr, attributes.Get(), job->argv, environ);
  _exit(0);
}

// Starts `program` detached and reports whether its exec succeeded: 0, or the errno of the
// failure. A vfork-style child in between costs a fraction of a millisecond, where two forks
// copying our page tables cost several.
int Spawn(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  Launch job{program.c_str(), argv.data(), 0};

  constexpr std::size_t StackSize = 64 * 1024;
  void* stack = mmap(nullptr, StackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) return errno;
  // CLONE_VM | CLONE_VFORK: the child runs in our memory and we sleep until it has exited.
  const pid_t child = clone(SpawnDetached, static_cast<char*>(stack) + StackSize,
                            CLONE_VM | CLONE_VFORK | SIGCHLD, &job);
  const int cloneError = errno;
  if (child > 0) {
    // ECHILD (the caller ignores SIGCHLD, or its handler reaped it first) needs nothing further.
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  munmap(stack, StackSize);
  return child > 0 ? job.error : cloneError;
}

// Starts `program` as our own child and hands it over to be waited for: 0, or the errno of the
// failed exec. glibc's posix_spawn is vfork-style already, so this costs no more than Spawn.
int SpawnFollowed(const std::string& program, Process& started) {
  // Ignored SIGCHLD would have the kernel collect the child at once, and its status with it.
  signal(SIGCHLD, SIG_DFL);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  const CleanStart attributes;
  pid_t pid;
  const int error = posix_spawn(&pid, program.c_str(), nullptr, attributes.Get(), argv, environ);
  if (error != 0) return error;
  // Without pidfds (Linux before 5.3) the caller asks from time to time instead.
  const long pidfd = syscall(SYS_pidfd_open, pid, 0);
  started = Process(pid, pidfd >= 0 ? pidfd : Process::Invalid);
  return 0;
}

}  // namespace

Opened OpenWithDesktop(const std::string& file, bool follow) {
  Opened opened;
  // stat follows symlinks, so a link is judged by what it points at.
  struct stat st;
  if (stat(file.c_str(), &st) != 0) {
    opened.Result = errno == EACCES ? OpenResult::AccessDenied : OpenResult::NotFound;
    return opened;
  }

  if (IsExecutableFile(st)) {
    // A name without '/' is still taken from the current directory: execv does not search PATH.
    const int error = follow ? SpawnFollowed(file, opened.Program) : Spawn(file, {file});
    opened.Result = error == 0 ? OpenResult::Started : OpenResult::AccessDenied;
    return opened;
  }

  const std::string opener = FindOnPath("xdg-open");
  if (opener.empty()) {
    opened.Result = OpenResult::NoAssociation;
    return opened;
  }
  // xdg-open reads a leading '-' as an option and "word:" as a URL; "./" keeps a relative name a
  // plain file without changing what it names.
  const std::string document = file[0] == '/' ? file : "./" + file;
  opened.Result = Spawn(opener, {opener, document}) == 0 ? OpenResult::Started : OpenResult::AccessDenied;
  return opened;
}

}  // namespace os
