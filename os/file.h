// Portable interface, implemented in os/linux and os/win32. Open files and their one owner.
// Every open here is binary: line rules belong to the callers, never to a runtime's text mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "os/owned_handle.h"

namespace os {

// Owns an open file and closes it when it goes, so a file is closed by whoever opened it.
// Moving it hands the file on; only the last owner closes it.
class File {
 public:
  // A descriptor on Linux, a HANDLE on Windows; -1 is the invalid value of both.
  using Native = OwnedHandle::Native;
  static constexpr Native Invalid = OwnedHandle::Invalid;

  File() = default;
  explicit File(Native native) : native_(native) {}

  explicit operator bool() const { return static_cast<bool>(native_); }
  Native Get() const { return native_.Get(); }
  void Close() { native_.Reset(); }

  // Reads up to `count` bytes from the current position: the number read, 0 at the end of the
  // data, -1 on an error. Interrupted reads are retried.
  std::ptrdiff_t Read(void* out, std::size_t count) const;

  enum class ReadAtResult { Complete, EndOfFile, Error };
  // Reads exactly `count` bytes at `offset`; EndOfFile when the file ends first (it is shorter
  // than its size said, or shrank since). The current position is the system's affair after it
  // (Linux keeps it, Windows moves it), so a file is read either this way or with Read.
  ReadAtResult ReadAt(std::uint64_t offset, void* out, std::size_t count) const;

  // Writes every byte or reports that it could not.
  bool WriteAll(const void* data, std::size_t count) const;

  std::optional<std::uint64_t> Size() const;

 private:
  OwnedHandle native_;
};

// The name counts only up to its first zero byte in every function below, as for any C string.

// A regular file for reading, while refusing to share it with writers where the system has share
// modes: another process holding it open for writing makes this fail, and nobody may open it for
// writing meanwhile. Deletion and renaming stay shared. Anything else (a directory, a FIFO, a
// device) fails at once, without waiting for a writer.
File OpenForReadingDenyWriters(const std::string& name);

// An existing file for reading, sharing reading, writing and deletion.
File OpenForReading(const std::string& name);

// An existing file for reading and writing, neither created nor truncated, sharing reading,
// writing and deletion. A read-only file fails, for an administrator or root too: read-only is
// checked after opening as well, because those may open it regardless.
File OpenForUpdate(const std::string& name);

// What a failed open says about the file. NotThere: there is no file to update by that name (none
// is there, a part of the path is not a directory, it is a directory, it is read-only or the
// system refuses access, or it is busy: a running program on Linux, a sharing violation or a
// pending delete on Windows). Unknown: the open failed for a reason that says nothing about the
// file, such as running out of our own descriptors or memory, an interrupted call or one to be
// tried again.
enum class OpenFailure { NoFailure, NotThere, Unknown };

struct UpdateOpen {
  File Opened;  // invalid when the open failed
  OpenFailure Failure = OpenFailure::NoFailure;
};

// OpenForUpdate, and why it failed when it did. A failed read-only check after opening counts as
// read-only: NotThere.
UpdateOpen TryOpenForUpdate(const std::string& name);

// A regular file for writing, created with normal attributes or truncated to empty, sharing
// reading, writing and deletion. An existing file that is read-only (on Windows also hidden or a
// system file, which that system refuses to overwrite) fails and is left as it was. A symbolic
// link in the name's place is itself the leftover: it is replaced by a new file, and whatever it
// names is never opened, written or created. So is a file with other names too (a hard link):
// the name is removed and a new file made in its place, so the file its other names keep is never
// written.
File CreateOrTruncate(const std::string& name);

// Renames `from` to `to` in one step, replacing `to` if it exists.
bool RenameOnto(const std::string& from, const std::string& to);

}  // namespace os
