// Linux only: tests of platform::ShellExecuteA. The test binary is also the program it starts:
// run with LUMIVEL_SHELL_TEST_RECORD set, it records how it was started and exits before any test
// runs. What it records (sessions, signal dispositions, /proc) has no Windows counterpart.
#include "platform/shell.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kRecordVariable = "LUMIVEL_SHELL_TEST_RECORD";

// The record is a list of NUL-terminated "key=value" fields, one "arg=" per argv element: no
// argument or path can contain a NUL, so the list parses back exactly.
void AddField(std::string& record, const std::string& key, const std::string& value) {
  record += key + "=" + value;
  record += '\0';
}

std::string Disposition(int signal) {
  struct sigaction current;
  sigaction(signal, nullptr, &current);
  if (current.sa_handler == SIG_DFL) return "default";
  return current.sa_handler == SIG_IGN ? "ignored" : "handled";
}

// Plain system calls, as the recorder runs before the iostreams are set up.
std::string ReadAll(const std::string& path) {
  std::string content;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return content;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0)
    content.append(buffer, static_cast<std::size_t>(got));
  close(fd);
  return content;
}

bool WriteAll(const std::string& path, const std::string& content) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written =
      write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  return close(fd) == 0 && written;
}

std::string ReadLink(const char* path) {
  char buffer[PATH_MAX];
  const ssize_t length = readlink(path, buffer, sizeof buffer);
  return length < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(length));
}

std::string CurrentDirectory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// Runs during static initialisation, before gtest exists. /proc/self/cmdline holds argv exactly as
// exec received it. The record is renamed into place, so the test never reads half of it.
bool RecordIfAsked() {
  const char* path = std::getenv(kRecordVariable);
  if (path == nullptr) return false;
  std::string record;
  const std::string cmdline = ReadAll("/proc/self/cmdline");
  for (std::size_t begin = 0; begin < cmdline.size();) {
    const std::size_t end = cmdline.find('\0', begin);
    AddField(record, "arg", cmdline.substr(begin, end - begin));
    begin = end + 1;
  }
  AddField(record, "exe", ReadLink("/proc/self/exe"));
  AddField(record, "cwd", CurrentDirectory());
  AddField(record, "pid", std::to_string(getpid()));
  AddField(record, "ppid", std::to_string(getppid()));
  AddField(record, "sid", std::to_string(getsid(0)));
  sigset_t blocked;
  sigprocmask(SIG_SETMASK, nullptr, &blocked);
  int blockedCount = 0;
  for (int signal = 1; signal < NSIG; ++signal) blockedCount += sigismember(&blocked, signal) == 1;
  AddField(record, "blocked", std::to_string(blockedCount));
  AddField(record, "sigpipe", Disposition(SIGPIPE));
  AddField(record, "sigchld", Disposition(SIGCHLD));

  const std::string part = std::string(path) + ".part";
  if (WriteAll(part, record)) std::rename(part.c_str(), path);
  _exit(0);
}

const bool kRecorded = RecordIfAsked();

struct Record {
  std::vector<std::string> args;
  std::map<std::string, std::string> fields;
};

Record ParseRecord(const std::string& text) {
  Record record;
  for (std::size_t begin = 0; begin < text.size();) {
    const std::size_t end = text.find('\0', begin);
    const std::string field = text.substr(begin, end - begin);
    const std::size_t equals = field.find('=');
    const std::string key = field.substr(0, equals);
    const std::string value = field.substr(equals + 1);
    if (key == "arg") {
      record.args.push_back(value);
    } else {
      record.fields[key] = value;
    }
    begin = end + 1;
  }
  return record;
}

std::intptr_t Open(const std::string& file) {
  return platform::ShellExecuteA(nullptr, "open", file.c_str(), nullptr, nullptr,
                                 platform::SW_SHOWNORMAL);
}

void WriteFile(const std::string& path, const std::string& content, fs::perms perms) {
  ASSERT_TRUE(WriteAll(path, content)) << path;
  fs::permissions(path, perms);
}

// Every test works in a fresh directory of its own, which is also the caller's current directory.
class ShellTest : public testsupport::TempDirTest {
 protected:
  void SetUp() override {
    ASSERT_FALSE(kRecorded);
    TempDirTest::SetUp();
    if (HasFatalFailure()) return;
    recordPath_ = Dir() + "/.record";
    setenv(kRecordVariable, recordPath_.c_str(), 1);
    const char* path = std::getenv("PATH");
    previousPath_ = path ? std::optional<std::string>(path) : std::nullopt;
  }

  void TearDown() override {
    unsetenv(kRecordVariable);
    if (previousPath_) {
      setenv("PATH", previousPath_->c_str(), 1);
    } else {
      unsetenv("PATH");
    }
    TempDirTest::TearDown();
  }

  // Puts the test binary at `relative` under the test directory: a hard link where the file
  // system allows one, a copy otherwise.
  std::string InstallSelf(const std::string& relative) {
    const fs::path target = fs::path(Dir()) / relative;
    fs::create_directories(target.parent_path());
    const std::string self = ReadLink("/proc/self/exe");
    if (link(self.c_str(), target.c_str()) != 0) {
      fs::copy_file(self, target);
      fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    }
    return target.string();
  }

  // A stand-in xdg-open that records its argv, found first on PATH.
  std::string InstallFakeXdgOpen() {
    const std::string opener = InstallSelf("bin/xdg-open");
    setenv("PATH", (Dir() + "/bin:" + previousPath_.value_or("/usr/bin:/bin")).c_str(), 1);
    return opener;
  }

  // Bounded wait for the started program's record.
  std::optional<Record> WaitForRecord() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      if (fs::exists(recordPath_)) return ParseRecord(ReadAll(recordPath_));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }

  // The call must leave the caller without children: no zombie now and none to come.
  static void ExpectNoChildren() {
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
  }

  // Started detached, in the caller's directory, in a session of its own.
  void ExpectDetachedInCallersDirectory(const Record& record) const {
    EXPECT_EQ(record.fields.at("cwd"), Dir());
    EXPECT_EQ(record.fields.at("sid"), record.fields.at("pid"));
    EXPECT_NE(record.fields.at("ppid"), std::to_string(getpid()));
  }

  std::string recordPath_;
  std::optional<std::string> previousPath_;
};

struct LaunchCase {
  const char* name;
  const char* file;  // relative to the test directory
  bool absolute;     // passed with the test directory in front
};

void PrintTo(const LaunchCase& c, std::ostream* os) { *os << c.name; }

class ShellLaunchTest : public ShellTest, public testing::WithParamInterface<LaunchCase> {};

// Each name would do harm or split apart if it ever passed through a shell.
const LaunchCase kLaunchCases[] = {
    {"PlainName", "target", false},
    {"Spaces", "two  words", false},
    {"LeadingSpace", " lead", false},
    {"LeadingDash", "-x", false},
    {"Semicolons", "a;touch pwned;b", false},
    {"CommandSubstitution", "$(touch pwned)", false},
    {"Backquotes", "`touch pwned`", false},
    {"Glob", "*", false},
    {"Quotes", "it's \"quoted\"", false},
    {"Newline", "x\ntouch pwned", false},
    {"Subfolder", "sub folder/prog", false},
    {"AbsolutePath", "dir;$HOME/prog > pwned", true},
};

TEST_P(ShellLaunchTest, StartsExactlyThatFileDetached) {
  const LaunchCase& c = GetParam();
  const std::string installed = InstallSelf(c.file);
  const std::string file = c.absolute ? installed : c.file;

  EXPECT_GT(Open(file), 32);
  ExpectNoChildren();

  const std::optional<Record> record = WaitForRecord();
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->args, std::vector<std::string>{file});
  EXPECT_EQ(record->fields.at("exe"), installed);
  ExpectDetachedInCallersDirectory(*record);
  EXPECT_FALSE(fs::exists(Dir() + "/pwned"));
}

INSTANTIATE_TEST_SUITE_P(HostileNames, ShellLaunchTest, testing::ValuesIn(kLaunchCases),
                         [](const testing::TestParamInfo<LaunchCase>& info) {
                           return std::string(info.param.name);
                         });

// exec keeps a blocked mask and ignored signals; the new program must start from defaults, while
// the caller's own settings stay as they were.
TEST_F(ShellTest, StartsWithDefaultSignalsAndLeavesTheCallersAlone) {
  const std::string file = InstallSelf("target");
  sigset_t usr1, previousMask;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  sigprocmask(SIG_BLOCK, &usr1, &previousMask);
  struct sigaction ignore = {}, previousPipe, previousChld;
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previousPipe);
  sigaction(SIGCHLD, &ignore, &previousChld);  // also makes the kernel reap children itself

  const std::intptr_t result = Open(file);
  const std::string callerPipe = Disposition(SIGPIPE);
  const std::string callerChld = Disposition(SIGCHLD);
  sigset_t callerMask;
  sigprocmask(SIG_SETMASK, nullptr, &callerMask);

  sigaction(SIGPIPE, &previousPipe, nullptr);
  sigaction(SIGCHLD, &previousChld, nullptr);
  sigprocmask(SIG_SETMASK, &previousMask, nullptr);

  EXPECT_GT(result, 32);
  EXPECT_EQ(callerPipe, "ignored");
  EXPECT_EQ(callerChld, "ignored");
  EXPECT_EQ(sigismember(&callerMask, SIGUSR1), 1);
  const std::optional<Record> record = WaitForRecord();
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->fields.at("blocked"), "0");
  EXPECT_EQ(record->fields.at("sigpipe"), "default");
  EXPECT_EQ(record->fields.at("sigchld"), "default");
  ExpectNoChildren();
}

TEST_F(ShellTest, NothingToOpenIsFileNotFound) {
  for (const char* file : {"missing", "no such folder/missing", "/no/such/file"}) {
    EXPECT_EQ(Open(file), platform::SE_ERR_FNF) << file;
  }
  EXPECT_EQ(platform::ShellExecuteA(nullptr, "open", nullptr, nullptr, nullptr, 1),
            platform::SE_ERR_FNF);
  EXPECT_EQ(Open(""), platform::SE_ERR_FNF);
  ExpectNoChildren();
}

TEST_F(ShellTest, OnlyTheOpenVerbIsSupported) {
  const std::string file = InstallSelf("target");
  for (const char* verb : {"edit", "print", "runas", "OPEN", ""}) {
    EXPECT_EQ(platform::ShellExecuteA(nullptr, verb, file.c_str(), nullptr, nullptr, 1),
              platform::SE_ERR_NOASSOC)
        << verb;
  }
  EXPECT_EQ(platform::ShellExecuteA(nullptr, nullptr, file.c_str(), nullptr, nullptr, 1),
            platform::SE_ERR_NOASSOC);
  ExpectNoChildren();
}

// Files the kernel will not run. A shell would run the first as a script and give the second's
// missing interpreter a try; either way "pwned" would appear.
TEST_F(ShellTest, AnExecutableTheSystemRefusesIsReportedAndNotRun) {
  const fs::perms executable = fs::perms::owner_all | fs::perms::group_read;
  WriteFile(Dir() + "/garbage", "touch pwned\n", executable);
  WriteFile(Dir() + "/bad interpreter", "#!/no/such/interpreter\ntouch pwned\n", executable);

  // With a '/' in the name, so that execvp would not just miss it on PATH.
  EXPECT_EQ(Open(Dir() + "/garbage"), platform::SE_ERR_ACCESSDENIED);
  EXPECT_EQ(Open(Dir() + "/bad interpreter"), platform::SE_ERR_ACCESSDENIED);
  ExpectNoChildren();
  EXPECT_FALSE(fs::exists(Dir() + "/pwned"));
}

struct DocumentCase {
  const char* name;
  const char* file;      // created under the test directory
  bool folder;           // a folder rather than a plain file
  bool absolute;         // passed with the test directory in front
  const char* expected;  // the argument xdg-open must get, for a relative file
};

void PrintTo(const DocumentCase& c, std::ostream* os) { *os << c.name; }

class ShellDocumentTest : public ShellTest, public testing::WithParamInterface<DocumentCase> {};

// A relative name reaches xdg-open with "./" in front, so it cannot pass for an option or a URL.
const DocumentCase kDocumentCases[] = {
    {"AbsoluteDocument", "notes; $(touch pwned).txt", false, true, nullptr},
    {"RelativeDocument", "notes.txt", false, false, "./notes.txt"},
    {"DashDocument", "--help", false, false, "./--help"},
    {"UrlLikeDocument", "http:/example.org", false, false, "./http:/example.org"},
    {"Folder", "a folder", true, true, nullptr},
};

TEST_P(ShellDocumentTest, GoesToXdgOpenAsItsOneArgument) {
  const DocumentCase& c = GetParam();
  const std::string opener = InstallFakeXdgOpen();
  const std::string path = Dir() + "/" + c.file;
  if (c.folder) {
    fs::create_directories(path);
  } else {
    fs::create_directories(fs::path(path).parent_path());
    WriteFile(path, "not a program\n", fs::perms::owner_read | fs::perms::owner_write);
  }
  const std::string file = c.absolute ? path : c.file;

  EXPECT_GT(Open(file), 32);
  ExpectNoChildren();

  const std::optional<Record> record = WaitForRecord();
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->args, (std::vector<std::string>{opener, c.absolute ? path : c.expected}));
  ExpectDetachedInCallersDirectory(*record);
  EXPECT_FALSE(fs::exists(Dir() + "/pwned"));
}

INSTANTIATE_TEST_SUITE_P(Documents, ShellDocumentTest, testing::ValuesIn(kDocumentCases),
                         [](const testing::TestParamInfo<DocumentCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(ShellTest, ADocumentWithoutXdgOpenHasNoAssociation) {
  fs::create_directories(Dir() + "/empty bin");
  WriteFile(Dir() + "/notes.txt", "text\n", fs::perms::owner_read | fs::perms::owner_write);
  setenv("PATH", (Dir() + "/empty bin").c_str(), 1);

  EXPECT_EQ(Open("notes.txt"), platform::SE_ERR_NOASSOC);
  ExpectNoChildren();
}

}  // namespace
