// Portable interface, implemented in os/linux and os/win32. Starting a program, or opening a
// document with the program the desktop associates with it.
#pragma once

#include <cstdint>
#include <string>

#include "os/process.h"

namespace os {

// Results at or below 32 are failures, as the Windows shell reports them; success is above 32.
constexpr std::intptr_t OpenNotFound = 2;       // no such file
constexpr std::intptr_t OpenAccessDenied = 5;   // the system refused to start it
constexpr std::intptr_t OpenNoAssociation = 31;  // no program to open it with
constexpr std::intptr_t OpenStarted = 33;        // the smallest value that means success

// Opens `file` (not empty) with the desktop's "open": an executable starts with no arguments in
// the current directory and environment, and lives on after the caller; a document or folder
// goes to the program associated with it. The name is never read by a shell. Blocks only until
// the start has succeeded or failed.
// Given `started`, an executable started directly is left there, to be waited for: it is then
// our child until it ends. A document is never followed (its opener may hand it to a program
// already running, or exit at once), and without `started` nothing is: the program is detached.
std::intptr_t OpenWithDesktop(const std::string& file, Process* started = nullptr);

}  // namespace os
