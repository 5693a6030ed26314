// Portable only, over os/. The one test of whether a file is there, and this layer's error
// convention. Read-only means what the system says it means (no write permission for anyone on
// POSIX, the read-only attribute on Windows); it holds for root and administrators too.
#pragma once

#include <string>

namespace files {

// The error convention of this whole layer: a failure is told by the return value alone (false,
// an invalid os::File, an empty text). Nothing here throws on a file error, because no caller
// does more than go on with the next step. Files are opened with os/'s calls directly.

// Whether the file opens for reading and writing without being created or truncated; it is
// closed again at once, untouched. Missing files, directories and read-only files fail, and so
// does a file another process holds without sharing reading and writing; an empty file passes.
// Only the part of the name before a zero byte counts.
bool CanOpenForUpdate(const std::string& name);

// The same probe with the answer a poll needs: whether the file opens for update, is gone (the
// failures CanOpenForUpdate lists), or could not be told because the open failed for want of our
// own resources (descriptors, memory) or was interrupted, which says nothing about the file.
enum class ProbeAnswer { OpensForUpdate, Gone, CouldNotTell };
ProbeAnswer ProbeForUpdate(const std::string& name);

}  // namespace files
