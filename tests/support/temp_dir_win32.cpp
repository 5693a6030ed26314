// Test support, Windows only. Counting the handles on files and folders this process holds.
#include "tests/support/temp_dir.h"

#include <windows.h>
#include <winternl.h>

#include <vector>

namespace testsupport {

// Handles on disk files and folders only: the runtime opens events and the like once, when it
// first needs them (the first exception thrown makes two), and they are no concern of a test.
// GetProcessHandleCount would count those too, and Wine answers it with 0 whatever is open; the
// system's handle table, filtered to this process, works on both.
long OpenFileCount() {
  struct Entry {
    void* object;
    ULONG_PTR process;
    ULONG_PTR handle;
    ULONG access;
    USHORT creatorBackTrace;
    USHORT objectType;
    ULONG attributes;
    ULONG reserved;
  };
  struct Table {
    ULONG_PTR count;
    ULONG_PTR reserved;
    Entry entries[1];
  };
  // Not named in the headers; the extended table has pointer-sized fields on both word sizes.
  const auto ExtendedHandleInformation = static_cast<SYSTEM_INFORMATION_CLASS>(64);
  constexpr NTSTATUS BufferTooSmall = static_cast<NTSTATUS>(0xC0000004);
  std::vector<unsigned char> buffer(256 * 1024);
  NTSTATUS status;
  while ((status = NtQuerySystemInformation(ExtendedHandleInformation, buffer.data(),
                                            static_cast<ULONG>(buffer.size()), nullptr)) == BufferTooSmall)
    buffer.resize(buffer.size() * 2);
  if (status != 0) return -1;
  const auto* table = reinterpret_cast<const Table*>(buffer.data());
  const ULONG_PTR self = GetCurrentProcessId();
  long count = 0;
  for (ULONG_PTR i = 0; i < table->count; ++i) {
    const Entry& entry = table->entries[i];
    count += entry.process == self && GetFileType(reinterpret_cast<HANDLE>(entry.handle)) == FILE_TYPE_DISK;
  }
  return count;
}

}  // namespace testsupport
