// Linux only: tests of platform::ShellExecuteExA. The test binary is also the program it starts:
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

constexpr const char* RecordVariable = "LUMIVEL_SHELL_TEST_RECORD";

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
  const char* path = std::getenv(RecordVariable);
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

const bool Recorded = RecordIfAsked();

struct Record {
  std::vector<std::string> Args;
  std::map<std::string, std::string> Fields;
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
      record.Args.push_back(value);
    } else {
      record.Fields[key] = value;
    }
    begin = end + 1;
  }
  return record;
}

// ShellExecuteExA as the program calls it, but without SEE_MASK_NOCLOSEPROCESS: what starts is
// left detached. Answers hInstApp.
std::intptr_t Open(const std::string& file) {
  platform::SHELLEXECUTEINFOA info;
  info.lpVerb = "open";
  info.lpFile = file.c_str();
  info.nShow = platform::SW_SHOWNORMAL;
  const bool succeeded = platform::ShellExecuteExA(&info);
  EXPECT_EQ(succeeded, info.hInstApp > 32) << file;
  EXPECT_FALSE(info.hProcess) << file << ": nothing is handed back unasked";
  return info.hInstApp;
}

void WriteFile(const std::string& path, const std::string& content, fs::perms perms) {
  ASSERT_TRUE(WriteAll(path, content)) << path;
  fs::permissions(path, perms);
}

// Every test works in a fresh directory of its own, which is also the caller's current directory.
class ShellTest : public testsupport::TempDirTest {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Recorded);
    TempDirTest::SetUp();
    if (HasFatalFailure()) return;
    recordPath_ = Dir() + "/.record";
    setenv(RecordVariable, recordPath_.c_str(), 1);
    const char* path = std::getenv("PATH");
    previousPath_ = path ? std::optional<std::string>(path) : std::nullopt;
  }

  void TearDown() override {
    unsetenv(RecordVariable);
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
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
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
    EXPECT_EQ(record.Fields.at("cwd"), Dir());
    EXPECT_EQ(record.Fields.at("sid"), record.Fields.at("pid"));
    EXPECT_NE(record.Fields.at("ppid"), std::to_string(getpid()));
  }

  std::string recordPath_;
  std::optional<std::string> previousPath_;
};

struct LaunchCase {
  const char* Name;
  const char* File;  // relative to the test directory
  bool Absolute;     // passed with the test directory in front
};

void PrintTo(const LaunchCase& c, std::ostream* os) { *os << c.Name; }

class ShellLaunchTest : public ShellTest, public testing::WithParamInterface<LaunchCase> {};

// Each name would do harm or split apart if it ever passed through a shell.
const LaunchCase LaunchCases[] = {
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
  const std::string installed = InstallSelf(c.File);
  const std::string file = c.Absolute ? installed : c.File;

  EXPECT_GT(Open(file), 32);
  ExpectNoChildren();

  const std::optional<Record> record = WaitForRecord();
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->Args, std::vector<std::string>{file});
  EXPECT_EQ(record->Fields.at("exe"), installed);
  ExpectDetachedInCallersDirectory(*record);
  EXPECT_FALSE(fs::exists(Dir() + "/pwned"));
}

INSTANTIATE_TEST_SUITE_P(HostileNames, ShellLaunchTest, testing::ValuesIn(LaunchCases),
                         [](const testing::TestParamInfo<LaunchCase>& info) {
                           return std::string(info.param.Name);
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
  EXPECT_EQ(record->Fields.at("blocked"), "0");
  EXPECT_EQ(record->Fields.at("sigpipe"), "default");
  EXPECT_EQ(record->Fields.at("sigchld"), "default");
  ExpectNoChildren();
}

struct RefusalCase {
  const char* Name;
  const char* Verb;
  const char* File;         // nullptr for none
  bool Installed;           // the test binary is put there first, so only the request is wrong
  bool Owner;               // an owner window is given
  const char* Parameters;   // nullptr for none
  const char* Directory;    // nullptr for none
  std::intptr_t Expected;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.Name; }

class ShellRefusalTest : public ShellTest, public testing::WithParamInterface<RefusalCase> {};

// Nothing to open is a missing file; any verb but "open", and any part of the request that is
// not supported, is a missing association. Nothing starts either way.
const RefusalCase RefusalCases[] = {
    {"Missing", "open", "missing", false, false, nullptr, nullptr, platform::SE_ERR_FNF},
    {"MissingFolder", "open", "no such folder/missing", false, false, nullptr, nullptr, platform::SE_ERR_FNF},
    {"MissingAbsolute", "open", "/no/such/file", false, false, nullptr, nullptr, platform::SE_ERR_FNF},
    {"NoFile", "open", nullptr, false, false, nullptr, nullptr, platform::SE_ERR_FNF},
    {"EmptyName", "open", "", false, false, nullptr, nullptr, platform::SE_ERR_FNF},
    {"Edit", "edit", "target", true, false, nullptr, nullptr, platform::SE_ERR_NOASSOC},
    {"Print", "print", "target", true, false, nullptr, nullptr, platform::SE_ERR_NOASSOC},
    {"RunAs", "runas", "target", true, false, nullptr, nullptr, platform::SE_ERR_NOASSOC},
    {"OpenInCapitals", "OPEN", "target", true, false, nullptr, nullptr, platform::SE_ERR_NOASSOC},
    {"EmptyVerb", "", "target", true, false, nullptr, nullptr, platform::SE_ERR_NOASSOC},
    {"NoVerb", nullptr, "target", true, false, nullptr, nullptr, platform::SE_ERR_NOASSOC},
    {"Owner", "open", "target", true, true, nullptr, nullptr, platform::SE_ERR_NOASSOC},
    {"Parameters", "open", "target", true, false, "--flag", nullptr, platform::SE_ERR_NOASSOC},
    {"Directory", "open", "target", true, false, nullptr, "/", platform::SE_ERR_NOASSOC},
};

TEST_P(ShellRefusalTest, IsReportedAndStartsNothing) {
  const RefusalCase& c = GetParam();
  const std::string installed = c.Installed ? InstallSelf(c.File) : std::string();
  int owner = 0;
  platform::SHELLEXECUTEINFOA info;
  info.fMask = platform::SEE_MASK_NOCLOSEPROCESS;
  info.hwnd = c.Owner ? &owner : nullptr;
  info.lpVerb = c.Verb;
  info.lpFile = c.Installed ? installed.c_str() : c.File;
  info.lpParameters = c.Parameters;
  info.lpDirectory = c.Directory;

  EXPECT_FALSE(platform::ShellExecuteExA(&info));
  EXPECT_EQ(info.hInstApp, c.Expected);
  EXPECT_FALSE(info.hProcess);
  ExpectNoChildren();
}

INSTANTIATE_TEST_SUITE_P(Requests, ShellRefusalTest, testing::ValuesIn(RefusalCases),
                         [](const testing::TestParamInfo<RefusalCase>& info) {
                           return std::string(info.param.Name);
                         });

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
  const char* Name;
  const char* File;      // created under the test directory
  bool Folder;           // a folder rather than a plain file
  bool Absolute;         // passed with the test directory in front
  const char* Expected;  // the argument xdg-open must get, for a relative file
};

void PrintTo(const DocumentCase& c, std::ostream* os) { *os << c.Name; }

class ShellDocumentTest : public ShellTest, public testing::WithParamInterface<DocumentCase> {};

// A relative name reaches xdg-open with "./" in front, so it cannot pass for an option or a URL.
const DocumentCase DocumentCases[] = {
    {"AbsoluteDocument", "notes; $(touch pwned).txt", false, true, nullptr},
    {"RelativeDocument", "notes.txt", false, false, "./notes.txt"},
    {"DashDocument", "--help", false, false, "./--help"},
    {"UrlLikeDocument", "http:/example.org", false, false, "./http:/example.org"},
    {"Folder", "a folder", true, true, nullptr},
};

TEST_P(ShellDocumentTest, GoesToXdgOpenAsItsOneArgument) {
  const DocumentCase& c = GetParam();
  const std::string opener = InstallFakeXdgOpen();
  const std::string path = Dir() + "/" + c.File;
  if (c.Folder) {
    fs::create_directories(path);
  } else {
    fs::create_directories(fs::path(path).parent_path());
    WriteFile(path, "not a program\n", fs::perms::owner_read | fs::perms::owner_write);
  }
  const std::string file = c.Absolute ? path : c.File;

  EXPECT_GT(Open(file), 32);
  ExpectNoChildren();

  const std::optional<Record> record = WaitForRecord();
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->Args, (std::vector<std::string>{opener, c.Absolute ? path : c.Expected}));
  ExpectDetachedInCallersDirectory(*record);
  EXPECT_FALSE(fs::exists(Dir() + "/pwned"));
}

INSTANTIATE_TEST_SUITE_P(Documents, ShellDocumentTest, testing::ValuesIn(DocumentCases),
                         [](const testing::TestParamInfo<DocumentCase>& info) {
                           return std::string(info.param.Name);
                         });

// As the program asks: an executable started directly comes back to be waited for, and is our
// child until its end is collected; a document's opener does not, and is nobody's child.
TEST_F(ShellTest, NoCloseProcessHandsBackTheExecutableButNotADocumentsOpener) {
  platform::SHELLEXECUTEINFOA launch;
  launch.fMask = platform::SEE_MASK_NOCLOSEPROCESS;
  launch.lpVerb = "open";
  const std::string target = InstallSelf("target");
  launch.lpFile = target.c_str();
  ASSERT_TRUE(platform::ShellExecuteExA(&launch));
  EXPECT_GT(launch.hInstApp, 32);
  ASSERT_TRUE(launch.hProcess);
  std::optional<os::ProcessEnd> end;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!(end = launch.hProcess.Ended()) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(end) << "the target records and exits";
  EXPECT_TRUE(end->Success());
  const std::optional<Record> record = WaitForRecord();
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->Fields.at("ppid"), std::to_string(getpid()));
  ExpectNoChildren();

  const std::string opener = InstallFakeXdgOpen();
  WriteFile(Dir() + "/notes.txt", "text\n", fs::perms::owner_read | fs::perms::owner_write);
  fs::remove(Dir() + "/.record");
  platform::SHELLEXECUTEINFOA document;
  document.fMask = platform::SEE_MASK_NOCLOSEPROCESS;
  document.lpVerb = "open";
  document.lpFile = "notes.txt";
  ASSERT_TRUE(platform::ShellExecuteExA(&document));
  EXPECT_FALSE(document.hProcess);
  ExpectNoChildren();
  const std::optional<Record> opened = WaitForRecord();
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->Args, (std::vector<std::string>{opener, "./notes.txt"}));
}

TEST_F(ShellTest, ADocumentWithoutXdgOpenHasNoAssociation) {
  fs::create_directories(Dir() + "/empty bin");
  WriteFile(Dir() + "/notes.txt", "text\n", fs::perms::owner_read | fs::perms::owner_write);
  setenv("PATH", (Dir() + "/empty bin").c_str(), 1);

  EXPECT_EQ(Open("notes.txt"), platform::SE_ERR_NOASSOC);
  ExpectNoChildren();
}

}  // namespace
