// Portable interface, implemented in os/linux and os/win32. The running program's own path and
// how a path is split.
#pragma once

#include <string>

namespace os {

// The characters that end a path's directory part: '/' on Linux; the backslash and the drive
// colon on Windows.
extern const char* const PathDelimiters;

// The running executable's path, whatever the command line or the current directory say: a full
// path, or, when no full path can name it (it is longer than the system opens), one relative to
// the current directory at start-up, which the program never changes. Empty only when the system
// cannot tell; a caller must then not guess.
std::string ExecutablePath();

// The directory part of `path`: everything up to and including the last of PathDelimiters, or ""
// when there is none. It keeps the component library's name, which is the name its callers know.
std::string ExtractFilePath(const std::string& path);

}  // namespace os
