// Portable interface. Opening a file the way a desktop shell does.
// The constants below carry the Windows shell's own names and values; a file that includes
// <windows.h> gets them from there and must not include this header.
#pragma once

#include <cstdint>

#include "os/process.h"

namespace platform {

constexpr int SW_SHOWNORMAL = 1;

// Results below 33 are errors, as the shell call it stands in for reports them.
constexpr std::intptr_t SE_ERR_FNF = 2;          // the file does not exist
constexpr std::intptr_t SE_ERR_ACCESSDENIED = 5;  // the system refused to start it
constexpr std::intptr_t SE_ERR_NOASSOC = 31;      // no program to open it with

// Asks ShellExecuteExA to hand back the started program.
constexpr unsigned long SEE_MASK_NOCLOSEPROCESS = 0x00000040;

// What ShellExecuteExA is asked and what it answers; only these members exist.
struct SHELLEXECUTEINFOA {
  unsigned long fMask = 0;
  void* hwnd = nullptr;
  const char* lpVerb = nullptr;
  const char* lpFile = nullptr;
  const char* lpParameters = nullptr;
  const char* lpDirectory = nullptr;
  int nShow = SW_SHOWNORMAL;
  std::intptr_t hInstApp = 0;  // the result: greater than 32 on success, else an SE_ERR_ code
  // With SEE_MASK_NOCLOSEPROCESS: the program, when an executable was started directly. Empty
  // for a document, whose opener is not followed.
  os::Process hProcess;
};

// Opens lpFile with the verb "open" (the only verb supported; others give SE_ERR_NOASSOC). An
// executable starts directly with no arguments; anything else goes to the program the desktop
// associates with it (on Linux xdg-open, given a relative name with "./" in front so it cannot
// pass for an option or a URL). The new process inherits the current directory and environment
// and outlives the caller; no shell ever reads the name. Blocks only until the start has
// succeeded or failed, so a failure is reported here. hwnd, lpParameters and lpDirectory must be
// null (they exist so the call reads as its callers expect); nShow is accepted, and the program
// is always shown normally. True on success, with hInstApp greater than 32.
bool ShellExecuteExA(SHELLEXECUTEINFOA* info);

}  // namespace platform
