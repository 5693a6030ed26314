// Portable interface, implemented in os/linux (inotify) and os/win32 (ReadDirectoryChangesW).
// Change notices for one file of the current directory.
#pragma once

#include <cstdint>
#include <string>

namespace os {

// Watches one name in the current directory for the changes that alter what a reader of it
// would find: closed after a write, renamed onto, deleted, renamed away, attributes changed.
// A write still under way is not a change until the writer closes the file (on Windows, which
// has no notice of the close, each write is). Opening the file and closing it without writing,
// as a probe for update does, is no change.
class DirectoryWatch {
 public:
  using Native = std::intptr_t;
  static constexpr Native Invalid = -1;

  // Without notices (the system or the file system has none): no handle, and never a change.
  DirectoryWatch() = default;
  explicit DirectoryWatch(const std::string& name);
  ~DirectoryWatch();
  DirectoryWatch(DirectoryWatch&& other) noexcept;
  DirectoryWatch& operator=(DirectoryWatch&& other) noexcept;
  DirectoryWatch(const DirectoryWatch&) = delete;
  DirectoryWatch& operator=(const DirectoryWatch&) = delete;

  explicit operator bool() const { return handle_ != Invalid; }
  // What a message loop waits on: a descriptor that turns readable (POSIX), an event that turns
  // signalled (Windows), when notices have arrived.
  Native Handle() const { return handle_; }

  // Takes every notice that has arrived, without waiting: true when one of them is a change of
  // the file (or when notices were lost, so one may have been).
  bool TakeChanges();

  // Each system's own bookkeeping, defined beside its implementation.
  struct State;

 private:
  void Release();

  Native handle_ = Invalid;
  State* state_ = nullptr;
};

}  // namespace os
