// Portable interface, implemented in os/posix and os/win32. The running program's own path and
// how a path is split.
#pragma once

#include <string>

namespace os {

// The characters that end a path's directory part: '/' on POSIX; the backslash and the drive
// colon on Windows.
extern const char* const PathDelimiters;

// The running executable's full path, whatever the command line or the current directory say;
// empty only when the system cannot tell.
std::string ExecutablePath();

// Everything up to and including the last of PathDelimiters, or "" when there is none.
std::string DirectoryPart(const std::string& path);

}  // namespace os
