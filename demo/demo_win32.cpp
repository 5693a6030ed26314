// Windows only. The bundled demo target: a stand-in for a slow-starting application. It reports
// its start-up steps through the status file Lumivel shows, deletes the file to end the splash,
// then shows a small window of its own for a while.
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* StatusFile = "waiting.tmp";
constexpr const char* StatusDraft = "waiting.tmp.new";
constexpr const char* StartedMessage = "Demo has started.";
constexpr const wchar_t* WindowClass = L"LumivelDemo";

const char* const Steps[] = {
    "Step 1 of 5: reading settings",
    "Step 2 of 5: loading resources",
    "Step 3 of 5: preparing the workspace",
    "Step 4 of 5: opening the main window",
    "Step 5 of 5: ready",
};

// Says what failed and why, with the system's own words for the last error. A GUI program has a
// standard error only when whoever started it gave it one; the exit status tells the rest.
void Report(const char* what) {
  const DWORD error = GetLastError();
  char reason[512] = "";
  // FormatMessageA: the length of the text, zero when the system has none for the code.
  if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                     reason, sizeof(reason), nullptr) == 0)
    std::snprintf(reason, sizeof(reason), "error %lu\n", static_cast<unsigned long>(error));
  std::fprintf(stderr, "%s: %s", what, reason);
}

// Milliseconds from the environment, so tests can run the demo quickly; anything but a
// non-negative whole number keeps the default.
DWORD MillisecondsFromEnv(const char* name, DWORD fallback) {
  char text[32];
  // GetEnvironmentVariableA: the length without the zero when it fits; zero when the variable is
  // missing (or empty); the size needed, larger than the buffer, when it does not fit.
  const DWORD length = GetEnvironmentVariableA(name, text, sizeof(text));
  if (length == 0 || length >= sizeof(text)) return fallback;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  return (errno != 0 || *end != '\0' || value < 0) ? fallback : static_cast<DWORD>(value);
}

// Tries `attempt` again for a moment while the status file is busy. The splash opens it at every
// tick and closes it at once; meanwhile Windows refuses to replace it (ERROR_ACCESS_DENIED), and
// a reader that does not share deletion, such as a virus scanner, makes a delete fail
// (ERROR_SHARING_VIOLATION). Either passes within milliseconds.
template <class Attempt>
bool WhileBusy(Attempt attempt) {
  constexpr int Attempts = 20;
  for (int tries = 1;; ++tries) {
    if (attempt()) return true;
    const DWORD error = GetLastError();
    if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || tries == Attempts) return false;
    Sleep(10);
  }
}

// The splash polls the status file while it is written. Rewriting it in place would let it read
// an empty or half-written line; MoveFileExA replaces the whole file at once, so every read sees
// either the old line or the new one.
bool ReportStatus(const char* line) {
  // CreateFileA: INVALID_HANDLE_VALUE on failure. Binary: the line ends in "\n" alone.
  const HANDLE draft = CreateFileA(StatusDraft, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  if (draft == INVALID_HANDLE_VALUE) {
    Report(StatusDraft);
    return false;
  }
  const std::string text = std::string(line) + "\n";
  DWORD written = 0;
  // WriteFile: nonzero on success; a disk file takes the whole of so short a write.
  const bool wrote = WriteFile(draft, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                     written == text.size();
  if (!wrote) Report(StatusDraft);
  CloseHandle(draft);
  // MoveFileExA: nonzero on success.
  if (!wrote || !WhileBusy([] { return MoveFileExA(StatusDraft, StatusFile, MOVEFILE_REPLACE_EXISTING) != 0; })) {
    if (wrote) Report(StatusFile);
    DeleteFileA(StatusDraft);
    return false;
  }
  return true;
}

// Deleting the status file is what tells the splash to close; gone already is just as good.
bool DeleteStatusFile() {
  // DeleteFileA: nonzero on success. The splash shares deletion, so its probe never stops this.
  if (WhileBusy([] { return DeleteFileA(StatusFile) != 0 || GetLastError() == ERROR_FILE_NOT_FOUND; }))
    return true;
  Report(StatusFile);
  return false;
}

LRESULT CALLBACK DemoProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      const HDC dc = BeginPaint(hwnd, &paint);
      RECT client;
      GetClientRect(hwnd, &client);
      SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      SetBkMode(dc, TRANSPARENT);
      DrawTextA(dc, StartedMessage, -1, &client, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
      EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_TIMER:  // the time to show it is up
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

// An ordinary, centred window titled "Demo" with the message, until the time is up or the user
// closes it. False when the window cannot be created.
bool ShowStartedWindow(HINSTANCE instance, DWORD showMs) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = DemoProcedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = WindowClass;
  if (!RegisterClassExW(&windowClass)) return false;

  // The client area fits the message with a margin, as the X11 demo's window does.
  SIZE text{};
  const HDC screen = GetDC(nullptr);
  const HGDIOBJ previous = SelectObject(screen, GetStockObject(DEFAULT_GUI_FONT));
  GetTextExtentPoint32A(screen, StartedMessage, static_cast<int>(std::strlen(StartedMessage)), &text);
  SelectObject(screen, previous);
  ReleaseDC(nullptr, screen);
  constexpr DWORD Style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  RECT frame{0, 0, text.cx + 80, text.cy + 60};
  AdjustWindowRectEx(&frame, Style, FALSE, 0);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;

  const HWND window = CreateWindowExW(0, WindowClass, L"Demo", Style, x, y, width, height, nullptr,
                                      nullptr, instance, nullptr);
  if (!window) return false;
  // SetTimer: a zero delay counts as the shortest the system allows.
  SetTimer(window, 1, showMs, nullptr);
  ShowWindow(window, SW_SHOWNORMAL);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return true;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  const DWORD stepMs = MillisecondsFromEnv("LUMIVEL_DEMO_STEP_MS", 600);
  const DWORD showMs = MillisecondsFromEnv("LUMIVEL_DEMO_SHOW_MS", 4000);

  bool ok = true;
  for (const char* step : Steps) {
    ok = ReportStatus(step) && ok;
    Sleep(stepMs);
  }
  ok = DeleteStatusFile() && ok;

  if (!ShowStartedWindow(instance, showMs)) std::printf("%s\n", StartedMessage);
  return ok ? 0 : 1;
}
