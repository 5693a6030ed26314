// Portable interface, implemented in os/linux and os/win32. Starting a program, or opening a
// document with the program the desktop associates with it.
#pragma once

#include <string>

#include "os/process.h"

namespace os {

enum class OpenResult {
  Started,        // it started, or went to the program that opens it
  NotFound,       // no such file
  AccessDenied,   // the system refused to start it
  NoAssociation,  // no program to open it with
};

struct Opened {
  OpenResult Result = OpenResult::NotFound;
  // With `follow`, an executable started directly, to be waited for; empty otherwise.
  Process Program;
};

// Opens `file` (not empty) with the desktop's "open": an executable starts with no arguments in
// the current directory and environment, and lives on after the caller; a document or folder
// goes to the program associated with it. The name is never read by a shell. Blocks only until
// the start has succeeded or failed.
// With `follow`, an executable started directly comes back in Program: it is then our child until
// it ends. A document is never followed (its opener may hand it to a program already running, or
// exit at once), and without `follow` nothing is: the program is detached.
Opened OpenWithDesktop(const std::string& file, bool follow = false);

}  // namespace os
