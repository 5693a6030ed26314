// Portable only, over os/. How this layer opens files, and its one read-only rule.
// Read-only means what the system says it means (no write permission for anyone on POSIX, the
// read-only attribute on Windows); it holds for root and administrators too.
#pragma once

#include <string>

#include "os/file.h"

namespace files {

// The error convention of this whole layer: a failure is told by the return value alone (false,
// an invalid os::File, an empty text). Nothing here throws on a file error, because no caller
// does more than go on with the next step.

// Whether the file opens for reading and writing without being created or truncated; it is
// closed again at once, untouched. Missing files, directories and read-only files fail, and so
// does a file another process holds without sharing reading and writing; an empty file passes.
// Only the part of the name before a zero byte counts.
bool CanOpenForUpdate(const std::string& name);

// Opens an existing file for reading.
os::File OpenForInput(const std::string& name);

// Opens a regular file for writing, created or truncated to empty. A read-only existing file
// fails and is left as it was.
os::File OpenForOutput(const std::string& name);

}  // namespace files
