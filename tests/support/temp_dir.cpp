// Test support, portable: the test's own folder. How open files are counted is each system's
// own, in temp_dir_linux.cpp and temp_dir_win32.cpp.
#include "tests/support/temp_dir.h"

#include <random>
#include <system_error>

namespace testsupport {
namespace fs = std::filesystem;

fs::path MakeUniqueDirectory(const std::string& prefix) {
  static std::mt19937_64 random{std::random_device{}()};
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  if (error) return {};
  constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix + "-";
    for (int i = 0; i < 10; ++i) name += Letters[random() % (sizeof Letters - 1)];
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
  if (checkOpenFiles_) {
    EXPECT_EQ(OpenFileCount(), openFiles_) << "a file was left open";
  }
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
