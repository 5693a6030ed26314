// Linux only. Change notices over inotify: the current directory for the names coming
// and going (the file may be replaced by a rename at any time), and the file itself for writes
// and attributes, so that writes to other files of the directory, a log say, wake nobody.
#include "os/directory_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <utility>

namespace os {

struct DirectoryWatch::State {
  std::string name;
  int directory = -1;  // the watch on the directory
  int file = -1;       // the watch on the file the name now stands for; -1 while there is none
  // A write to the file whose close has not been seen yet. A close for writing with no write
  // before it changed nothing: it is an update probe's, ours or anyone's.
  bool writeSeen = false;
};

namespace {

constexpr std::uint32_t NameMask = IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CREATE | IN_ONLYDIR;
// The close after writing, not each write: a writer that truncates and then writes is read once
// it has finished. IN_MODIFY only tells a writer's close from a probe's.
constexpr std::uint32_t FileMask = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB;

// Moves the file watch to whatever the name stands for now.
void WatchFile(int fd, DirectoryWatch::State& state) {
  const int now = inotify_add_watch(fd, state.name.c_str(), FileMask);
  // The file that was there before may live on under another name: its writes are not ours.
  if (state.file >= 0 && state.file != now) inotify_rm_watch(fd, state.file);
  state.file = now;
  state.writeSeen = false;
}

}  // namespace

DirectoryWatch::DirectoryWatch(const std::string& name) {
  OwnedHandle fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!fd) return;
  std::unique_ptr<State, StateRelease> state(new State{name.substr(0, std::strlen(name.c_str()))});
  // Out of watches (fs.inotify.max_user_watches), or a file system without notices: no watch,
  // and the caller's polling is all there is.
  state->directory = inotify_add_watch(static_cast<int>(fd.Get()), ".", NameMask);
  if (state->directory < 0 || state->name.empty()) return;
  WatchFile(static_cast<int>(fd.Get()), *state);
  state_ = std::move(state);
  handle_ = std::move(fd);
}

// The watches inside it went with the descriptor.
void DirectoryWatch::StateRelease::operator()(State* state) const { delete state; }

bool DirectoryWatch::TakeChanges() {
  if (!handle_) return false;
  const int fd = static_cast<int>(handle_.Get());
  State& state = *state_;
  bool changed = false;
  bool renamed = false;
  alignas(inotify_event) char buffer[8192];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // EAGAIN: all taken
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      // Lost notices: anything may have happened.
      if (event->mask & IN_Q_OVERFLOW) {
        changed = renamed = true;
      } else if (event->wd == state.directory) {
        // The directory's watch gone with its file system is a change too, the last one.
        if ((event->mask & IN_IGNORED) || (event->len > 0 && state.name == event->name)) changed = renamed = true;
      } else if (event->wd == state.file) {
        if (event->mask & IN_IGNORED) {
          state.file = -1;  // the file is gone; the directory tells of its name
          continue;
        }
        if (event->mask & IN_MODIFY) state.writeSeen = true;
        if ((event->mask & IN_CLOSE_WRITE) && state.writeSeen) {
          state.writeSeen = false;
          changed = true;
        }
        if (event->mask & IN_ATTRIB) changed = true;
      }
      // Anything else is about a file the name stood for before.
    }
    // Room to spare: the queue was emptied, and whatever comes now wakes the loop again.
    if (static_cast<std::size_t>(got) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer) break;
  }
  // Before the caller looks at the file, so that a write to the new one is not missed.
  if (renamed) WatchFile(fd, state);
  return changed;
}

}  // namespace os
