// Windows only. The other side of the window tests when they drive the Windows build under Wine:
// a target program, another process holding a file, and a reader of the message box a user sees.
//
//   (no arguments)        the target: records where and how it was started into target.log,
//                         then idles until target.log is gone (the test's folder removed); or,
//                         when target.plan in its directory says so, ends at once:
//                         "exit N" with status N, "crash" as an access violation ends a process,
//                         "hand-over" with 0 leaving a process that deletes waiting.tmp a second
//                         later, "ready-then-crash" deleting waiting.tmp first; or opens a window:
//                         "window NAME X Y W H" as open-window does, "window-detached NAME X Y W H"
//                         from a child it leaves behind, ending itself with 0
//   open-window NAME X Y W H   shows a green popup window there once NAME.open appears, writes
//                         NAME.shown with its X window's id once it shows, and closes it when
//                         NAME.close appears
//   delete-later FILE     waits a second, then deletes FILE
//   hold FILE ACCESS      opens FILE with "write" (shares reading and writing) or "exclusive"
//                         (shares nothing) access, writes "held" to FILE.held once it holds it,
//                         and keeps it open until FILE.release appears
//   read-box              prints the title and text of the message box on screen as UTF-8,
//                         title, a line feed, then the text; status 1 when there is none
//   answer-box            answers the message box on screen as its OK button would; status 1
//                         when there is none
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string Utf8(const wchar_t* text, int length) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
  return out;
}

std::string WindowText(HWND window) {
  wchar_t buffer[8192];
  const int length = GetWindowTextW(window, buffer, 8192);
  return Utf8(buffer, length);
}

bool Exists(const std::string& name) { return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Written whole under a new name and moved over the old one, so a reader never sees half of it.
// Replacing a file that another process has open fails until it is closed, so it is retried.
void WriteReplacing(const std::string& name, const std::string& content) {
  const std::string draft = name + ".new";
  HANDLE file = CreateFileA(draft.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  CloseHandle(file);
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (MoveFileExA(draft.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING)) return;
    Sleep(5);
  }
}

// The status a process that made an access violation ends with, when no debugger takes it.
constexpr UINT AccessViolation = 0xC0000005;

std::string ReadSmallFile(const std::string& name) {
  HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  char buffer[256];
  DWORD got = 0;
  ReadFile(file, buffer, sizeof buffer, &got, nullptr);
  CloseHandle(file);
  return std::string(buffer, got);
}

// A program's first dialog, as far as the splash can tell: a visible top-level window of its own.
int OpenWindow(const std::string& arguments) {
  char name[128];
  int x, y, width, height;
  if (std::sscanf(arguments.c_str(), "%127s %d %d %d %d", name, &x, &y, &width, &height) != 5) return 2;
  for (int waited = 0; !Exists(std::string(name) + ".open"); ++waited) {
    if (waited == 6000) return 1;
    Sleep(10);
  }
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hbrBackground = CreateSolidBrush(RGB(0, 255, 0));
  windowClass.lpszClassName = "LumivelTestTarget";
  RegisterClassA(&windowClass);
  HWND window = CreateWindowExA(0, "LumivelTestTarget", name, WS_POPUP, x, y, width, height, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  if (!window) return 1;
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  bool told = false;
  for (int waited = 0; waited < 1200 && !Exists(std::string(name) + ".close"); ++waited) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    // Wine names the X window behind a window in this property once it has one.
    const auto id = reinterpret_cast<unsigned long long>(GetPropA(window, "__wine_x11_whole_window"));
    if (!told && id != 0) {
      WriteReplacing(std::string(name) + ".shown", std::to_string(id) + "\n");
      told = true;
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
  DestroyWindow(window);
  return 0;
}

// Starts this tool again with `arguments`, a process left behind, and ends with 0.
[[noreturn]] void LeaveBehindAndEnd(const char* self, const std::string& arguments) {
  std::string command = std::string("\"") + self + "\" " + arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (CreateProcessA(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
  }
  ExitProcess(0);
}

// Ends the process as the plan says; returns only when there is no plan.
void FollowPlan(const char* self) {
  const std::string plan = ReadSmallFile("target.plan");
  if (plan.empty()) return;
  if (plan.rfind("exit ", 0) == 0) ExitProcess(static_cast<UINT>(std::atoi(plan.c_str() + 5)));
  // TerminateProcess with the exception's code, as the system ends a crashed process, without
  // the debugger Wine would start for a real crash.
  if (plan == "crash") TerminateProcess(GetCurrentProcess(), AccessViolation);
  if (plan == "ready-then-crash") {
    DeleteFileA("waiting.tmp");
    TerminateProcess(GetCurrentProcess(), AccessViolation);
  }
  if (plan.rfind("window ", 0) == 0) std::exit(OpenWindow(plan.substr(7)));
  if (plan.rfind("window-detached ", 0) == 0) LeaveBehindAndEnd(self, "open-window " + plan.substr(16));
  if (plan == "hand-over") LeaveBehindAndEnd(self, "delete-later waiting.tmp");
}

int DeleteLater(const std::string& name) {
  Sleep(1000);
  return DeleteFileA(name.c_str()) ? 0 : 1;
}

int BeTarget(int argc, char** argv) {
  char directory[MAX_PATH * 4];
  GetCurrentDirectoryA(sizeof directory, directory);
  char module[MAX_PATH * 4];
  GetModuleFileNameA(nullptr, module, sizeof module);
  FollowPlan(module);
  std::string log = std::string(directory) + "\narg:" + module + "\n";
  for (int i = 1; i < argc; ++i) log += std::string("arg:") + argv[i] + "\n";
  WriteReplacing("target.log", log);
  for (int waited = 0; waited < 600 && Exists("target.log"); ++waited) Sleep(100);
  return 0;
}

int Hold(const std::string& name, const std::string& access) {
  const DWORD share = access == "write" ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0;
  // The splash opens the status file at each tick, and while it has it open a holder that shares
  // nothing is refused: try again, as a target that wants the file to itself would.
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 600 && file == INVALID_HANDLE_VALUE; ++attempt) {
    file = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_SHARING_VIOLATION) return 1;
    if (file == INVALID_HANDLE_VALUE) Sleep(50);
  }
  if (file == INVALID_HANDLE_VALUE) return 1;
  WriteReplacing(name + ".held", "held");
  for (int waited = 0; waited < 600 && !Exists(name + ".release"); ++waited) Sleep(50);
  CloseHandle(file);
  return 0;
}

BOOL CALLBACK FindBox(HWND window, LPARAM found) {
  char className[64];
  if (IsWindowVisible(window) && GetClassNameA(window, className, sizeof className) &&
      std::strcmp(className, "#32770") == 0) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

int ReadBox() {
  HWND box = nullptr;
  EnumWindows(FindBox, reinterpret_cast<LPARAM>(&box));
  if (!box) return 1;
  // A message box shows its text in the static control with the id 0xFFFF.
  HWND text = GetDlgItem(box, 0xFFFF);
  std::printf("%s\n%s", WindowText(box).c_str(), text ? WindowText(text).c_str() : "");
  return 0;
}

int AnswerBox() {
  HWND box = nullptr;
  EnumWindows(FindBox, reinterpret_cast<LPARAM>(&box));
  if (!box) return 1;
  // Whatever window Wine takes for the foreground, the box's own thread handles this.
  return PostMessageW(box, WM_COMMAND, IDOK, 0) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) return BeTarget(argc, argv);
  const std::string command = argv[1];
  if (command == "hold" && argc == 4) return Hold(argv[2], argv[3]);
  if (command == "read-box" && argc == 2) return ReadBox();
  if (command == "answer-box" && argc == 2) return AnswerBox();
  if (command == "delete-later" && argc == 3) return DeleteLater(argv[2]);
  if (command == "open-window" && argc == 7)
    return OpenWindow(std::string(argv[2]) + " " + argv[3] + " " + argv[4] + " " + argv[5] + " " + argv[6]);
  std::fprintf(stderr, "usage: window_test_tool [hold FILE write|exclusive | read-box | answer-box | delete-later FILE]\n");
  return 2;
}
