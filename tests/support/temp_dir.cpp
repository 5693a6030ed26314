// Test support, portable but for how open files are counted.
#include "tests/support/temp_dir.h"

#include <random>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#include <winternl.h>

#include <vector>
#else
#include <dirent.h>
#endif

namespace testsupport {
namespace fs = std::filesystem;

#ifdef _WIN32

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
  const auto kExtendedHandleInformation = static_cast<SYSTEM_INFORMATION_CLASS>(64);
  constexpr NTSTATUS kBufferTooSmall = static_cast<NTSTATUS>(0xC0000004);
  std::vector<unsigned char> buffer(256 * 1024);
  NTSTATUS status;
  while ((status = NtQuerySystemInformation(kExtendedHandleInformation, buffer.data(),
                                            static_cast<ULONG>(buffer.size()), nullptr)) == kBufferTooSmall)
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

#else

// Every entry of /proc/self/fd, the one this listing opens included, along with "." and "..":
// the same on every call.
long OpenFileCount() {
  long count = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d) != nullptr) ++count;
    closedir(d);
  }
  return count;
}

#endif

fs::path MakeUniqueDirectory(const std::string& prefix) {
  static std::mt19937_64 random{std::random_device{}()};
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  if (error) return {};
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix + "-";
    for (int i = 0; i < 10; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    // create_directory answers false for a name that exists: another test's, or a leftover.
    if (fs::create_directory(base / name, error)) return base / name;
    if (error) return {};
  }
  return {};
}

void TempDirTest::SetUp() {
  std::error_code error;
  previous_ = fs::current_path(error);
  ASSERT_FALSE(error) << error.message();
  const fs::path dir = MakeUniqueDirectory("lumivel-test");
  ASSERT_FALSE(dir.empty()) << "no folder for the test under " << fs::temp_directory_path(error);
  fs::current_path(dir, error);
  ASSERT_FALSE(error) << dir << ": " << error.message();
  dir_ = fs::current_path().string();  // resolved, as a started program's own current directory reports it
  // Counted in the folder: on Windows the current directory is itself an open handle.
  openFiles_ = OpenFileCount();
}

void TempDirTest::TearDown() {
  if (dir_.empty()) return;
  if (checkOpenFiles_) EXPECT_EQ(OpenFileCount(), openFiles_) << "a file was left open";
  std::error_code error;
  fs::current_path(previous_, error);
  EXPECT_FALSE(error) << "back to " << previous_ << ": " << error.message();
  // Windows deletes no read-only file: give every write permission back first. Links are left
  // alone, as their targets may lie outside the folder.
  for (fs::recursive_directory_iterator it(dir_, error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    if (!it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ignored);
  }
  fs::remove_all(dir_, error);
  EXPECT_FALSE(error) << "removing " << dir_ << ": " << error.message();
}

}  // namespace testsupport
