// POSIX (Linux) only. Change notices over inotify, watching the current directory, since the
// file itself may be replaced by a rename at any time.
#include "os/directory_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

namespace os {

struct DirectoryWatch::State {
  std::string name;
  // A write to the file whose close has not been seen yet. A close for writing with no write
  // before it changed nothing: it is an update probe's, ours or anyone's.
  bool writeSeen = false;
};

namespace {

// The close after writing, not each write: a writer that truncates and then writes is read once
// it has finished. IN_MODIFY only tells a writer's close from a probe's.
constexpr std::uint32_t kChangeMask = IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CREATE | IN_ATTRIB;
constexpr std::uint32_t kWatchMask = kChangeMask | IN_MODIFY | IN_CLOSE_WRITE | IN_ONLYDIR;

}  // namespace

DirectoryWatch::DirectoryWatch(const std::string& name) {
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return;
  // Out of watches (fs.inotify.max_user_watches), or a file system without notices: no watch,
  // and the caller's polling is all there is.
  if (inotify_add_watch(fd, ".", kWatchMask) < 0) {
    close(fd);
    return;
  }
  handle_ = fd;
  state_ = new State{name.substr(0, std::strlen(name.c_str()))};
}

DirectoryWatch::~DirectoryWatch() { Release(); }

DirectoryWatch::DirectoryWatch(DirectoryWatch&& other) noexcept
    : handle_(std::exchange(other.handle_, Invalid)), state_(std::exchange(other.state_, nullptr)) {}

DirectoryWatch& DirectoryWatch::operator=(DirectoryWatch&& other) noexcept {
  if (this != &other) {
    Release();
    handle_ = std::exchange(other.handle_, Invalid);
    state_ = std::exchange(other.state_, nullptr);
  }
  return *this;
}

void DirectoryWatch::Release() {
  if (handle_ != Invalid) close(static_cast<int>(handle_));
  handle_ = Invalid;
  delete state_;
  state_ = nullptr;
}

bool DirectoryWatch::TakeChanges() {
  if (handle_ == Invalid) return false;
  bool changed = false;
  alignas(inotify_event) char buffer[8192];
  for (;;) {
    const ssize_t got = read(static_cast<int>(handle_), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // EAGAIN: all taken
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      // Lost notices, or the watch gone with its file system: anything may have happened.
      if (event->mask & (IN_Q_OVERFLOW | IN_IGNORED)) {
        changed = true;
        continue;
      }
      if (event->len == 0 || state_->name != event->name) continue;
      if (event->mask & IN_MODIFY) state_->writeSeen = true;
      if ((event->mask & IN_CLOSE_WRITE) && state_->writeSeen) {
        state_->writeSeen = false;
        changed = true;
      }
      if (event->mask & kChangeMask) {
        // A write to the file that was there before concerns it no longer.
        state_->writeSeen = false;
        changed = true;
      }
    }
    // Room to spare: the queue was emptied, and whatever comes now wakes the loop again.
    if (static_cast<std::size_t>(got) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer) break;
  }
  return changed;
}

}  // namespace os
