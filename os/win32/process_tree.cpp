// Windows only. Parents from a snapshot of the processes, taken when asked.
#include "os/process_tree.h"

#include <windows.h>

#include <tlhelp32.h>

#include <unordered_map>

namespace os {
namespace {

// When the process began, in the system's file time; 0 when it cannot be asked.
ULONGLONG CreationTime(ProcessId pid) {
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (!process) return 0;
  FILETIME created, exited, kernel, user;
  const BOOL ok = GetProcessTimes(process, &created, &exited, &kernel, &user);
  CloseHandle(process);
  return ok ? (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime : 0;
}

}  // namespace

ProcessId CurrentProcessId() { return GetCurrentProcessId(); }

bool DescendsFrom(ProcessId candidate, ProcessId ancestor) {
  if (candidate <= 0 || ancestor <= 0) return false;
  if (candidate == ancestor) return true;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  std::unordered_map<ProcessId, ProcessId> parents;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
    parents[entry.th32ProcessID] = entry.th32ParentProcessID;
  CloseHandle(snapshot);
  // A recorded parent may have ended and its id gone to a later, unrelated process: a parent
  // that began after its child is not the one that started it, and the walk stops there. The
  // walk also ends after as many steps as there are processes.
  ULONGLONG childBegan = CreationTime(candidate);
  for (std::size_t step = 0; step <= parents.size(); ++step) {
    const auto found = parents.find(candidate);
    if (found == parents.end() || found->second == 0) return false;
    candidate = found->second;
    const ULONGLONG parentBegan = CreationTime(candidate);
    if (parentBegan != 0 && childBegan != 0 && parentBegan > childBegan) return false;
    if (candidate == ancestor) return true;
    childBegan = parentBegan;
  }
  return false;
}

}  // namespace os
