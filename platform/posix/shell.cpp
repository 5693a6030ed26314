// POSIX only. ShellExecuteA over fork/exec: an executable starts directly, anything else goes to
// xdg-open; a double fork detaches the new process and a CLOEXEC pipe reports a failed exec.
#include "platform/shell.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace platform {
namespace {

constexpr std::intptr_t kStarted = 33;  // the smallest value that means success

// The directory list execvp falls back to when PATH is unset.
constexpr const char* kDefaultPath = "/bin:/usr/bin";

bool IsExecutableFile(const struct stat& st) {
  return S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

// Looked up here, not by execvp in the child: the search allocates, which is not allowed between
// fork and exec, and a miss must become SE_ERR_NOASSOC rather than a failed exec.
std::string FindOnPath(const char* name) {
  const char* env = std::getenv("PATH");
  const std::string path = env ? env : kDefaultPath;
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

// Runs in the grandchild: only async-signal-safe calls from here to execv.
[[noreturn]] void ExecGrandchild(const char* program, char* const argv[], int errorPipe) {
  // Its own session, so a terminal hang-up or a signal to the caller's process group spares it.
  setsid();
  // exec keeps ignored dispositions and the blocked mask; a caller's SIG_IGN for SIGPIPE or
  // SIGCHLD, or a blocked signal, would otherwise silently change how the new program behaves.
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGPIPE, &dfl, nullptr);
  sigaction(SIGCHLD, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  // execv, never execvp: execvp hands a file the kernel cannot run (ENOEXEC) to /bin/sh.
  execv(program, argv);

  // Only reached when exec failed; the pipe is still open, so the caller reads this errno.
  const int error = errno;
  while (write(errorPipe, &error, sizeof error) < 0 && errno == EINTR) {
  }
  _exit(127);
}

// Starts `program` detached and reports whether its exec succeeded: 0, or the errno of the
// failure (of fork, or of exec).
int Spawn(const std::string& program, const std::vector<std::string>& args) {
  // Everything the children need is built before fork, as they must not allocate.
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  // O_CLOEXEC: a successful execv closes the write end in the new program, and no other program
  // started meanwhile keeps a copy that would hold the read below open.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return errno;

  const pid_t child = fork();
  if (child < 0) {
    const int error = errno;
    close(fds[0]);
    close(fds[1]);
    return error;
  }
  if (child == 0) {
    // The intermediate child only forks and leaves at once: its exit hands the grandchild to
    // init (or the nearest subreaper), which reaps it, so the caller never owns a zombie.
    close(fds[0]);
    const pid_t grandchild = fork();
    if (grandchild == 0) ExecGrandchild(program.c_str(), argv.data(), fds[1]);
    if (grandchild < 0) {
      const int error = errno;
      while (write(fds[1], &error, sizeof error) < 0 && errno == EINTR) {
      }
    }
    _exit(0);
  }

  close(fds[1]);
  // Reaps the intermediate child, which exits without waiting for anything. ECHILD (the caller
  // ignores SIGCHLD, or its handler reaped it first) needs nothing further.
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }

  // Blocks only until the grandchild has exec'd or failed: a successful execv closes the CLOEXEC
  // pipe, so read() returns 0; a failure sends its errno first.
  int error = 0;
  ssize_t got;
  while ((got = read(fds[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  close(fds[0]);
  return got == static_cast<ssize_t>(sizeof error) ? error : 0;
}

}  // namespace

std::intptr_t ShellExecuteA(void* /*owner*/, const char* verb, const char* file,
                            const char* /*parameters*/, const char* /*directory*/, int /*show*/) {
  if (verb == nullptr || std::strcmp(verb, "open") != 0) return SE_ERR_NOASSOC;
  if (file == nullptr || *file == '\0') return SE_ERR_FNF;

  // stat follows symlinks, so a link is judged by what it points at.
  struct stat st;
  if (stat(file, &st) != 0) return errno == EACCES ? SE_ERR_ACCESSDENIED : SE_ERR_FNF;

  if (IsExecutableFile(st)) {
    // A name without '/' is still taken from the current directory: execv does not search PATH.
    return Spawn(file, {file}) == 0 ? kStarted : SE_ERR_ACCESSDENIED;
  }

  const std::string opener = FindOnPath("xdg-open");
  if (opener.empty()) return SE_ERR_NOASSOC;
  // xdg-open reads a leading '-' as an option and "word:" as a URL; "./" keeps a relative name a
  // plain file without changing what it names.
  const std::string document = file[0] == '/' ? std::string(file) : "./" + std::string(file);
  return Spawn(opener, {opener, document}) == 0 ? kStarted : SE_ERR_ACCESSDENIED;
}

}  // namespace platform
