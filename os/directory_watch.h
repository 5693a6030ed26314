// Portable interface, implemented in os/linux (inotify) and os/win32 (ReadDirectoryChangesW).
// Change notices for one file of the current directory.
#pragma once

#include <memory>
#include <string>

#include "os/owned_handle.h"

namespace os {

// Watches one name in the current directory for the changes that alter what a reader of it
// would find: closed after a write, renamed onto, deleted, renamed away, attributes changed.
// A write still under way is not a change until the writer closes the file (on Windows, which
// has no notice of the close, each write is). Opening the file and closing it without writing,
// as a probe for update does, is no change.
class DirectoryWatch {
 public:
  using Native = OwnedHandle::Native;
  static constexpr Native Invalid = OwnedHandle::Invalid;

  // Without notices (the system or the file system has none): no handle, and never a change.
  DirectoryWatch() = default;
  explicit DirectoryWatch(const std::string& name);
  // The bookkeeping goes first: on Windows its read, still pending, signals the handle's event.
  ~DirectoryWatch() { state_.reset(); }
  DirectoryWatch(DirectoryWatch&& other) noexcept = default;
  DirectoryWatch& operator=(DirectoryWatch&& other) noexcept = default;

  explicit operator bool() const { return static_cast<bool>(handle_); }
  // What a message loop waits on: a descriptor that turns readable (Linux), an event that turns
  // signalled (Windows), when notices have arrived.
  Native Handle() const { return handle_.Get(); }

  // Takes every notice that has arrived, without waiting: true when one of them is a change of
  // the file (or when notices were lost, so one may have been).
  bool TakeChanges();

  // Each system's own bookkeeping and its release, defined beside its implementation.
  struct State;
  struct StateRelease {
    void operator()(State* state) const;
  };

 private:
  // Before handle_, so that a move's assignment, too, lets go of the old state before its event.
  std::unique_ptr<State, StateRelease> state_;
  OwnedHandle handle_;
};

}  // namespace os
