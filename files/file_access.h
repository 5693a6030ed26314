// Portable only. How this layer opens files, and its one read-only rule.
// Read-only means no write permission bit for anyone; it holds for root too.
#pragma once

#include <string>

#include "files/file_handle.h"

namespace files {

// Whether the file opens for reading and writing without being created or truncated; it is
// closed again at once, untouched. Missing files, directories and read-only files fail; an empty
// file passes. Only the part of the name before a zero byte counts.
bool CanOpenForUpdate(const std::string& name);

// Opens an existing file for reading.
FileHandle OpenForInput(const std::string& name);

// Opens a regular file for writing, created (mode 0666 before umask) or truncated to empty.
// A read-only existing file fails and is left as it was.
FileHandle OpenForOutput(const std::string& name);

}  // namespace files
