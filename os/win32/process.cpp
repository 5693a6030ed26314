// Windows only. A process handle: signalled when the process has ended.
#include "os/process.h"

#include <windows.h>

#include <cstdio>

namespace os {

std::string Describe(const ProcessEnd& end) {
  // Exception and error codes (NTSTATUS, the top two bits set) are read in hexadecimal.
  if (end.Code >= 0xC0000000u) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(end.Code));
    return std::string("exit status ") + text;
  }
  return "exit status " + std::to_string(end.Code);
}

ProcessId Process::Id() const { return id_ ? GetProcessId(reinterpret_cast<HANDLE>(id_.Get())) : 0; }

std::optional<ProcessEnd> Process::Ended() {
  if (end_ || !id_) return end_;
  const HANDLE process = reinterpret_cast<HANDLE>(id_.Get());
  if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  // A handle that cannot be asked (it lacks the right) says nothing against the program.
  if (!GetExitCodeProcess(process, &code)) code = 0;
  end_ = ProcessEnd{false, code};
  return end_;
}

}  // namespace os
