// Windows only. The target bench_step_aside gives lumivel.exe under Wine, as Demo.exe: a GUI
// program (a console one would bring Wine's conhost.exe window onto the screen being measured)
// that opens one window where target.window in its folder says ("X Y W H"), once the file "open"
// appears there, as a program shows its first window while the splash is up. It keeps the window
// until "close" appears or the folder goes; the bench kills it at the end of each run anyway.
#include <windows.h>

#include <cstdio>

namespace {

bool Exists(const char* name) { return GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES; }

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    BeginPaint(window, &paint);
    EndPaint(window, &paint);  // the class's green brush has filled it
    return 0;
  }
  return DefWindowProcA(window, message, w, l);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  int x = 0, y = 0, width = 0, height = 0;
  if (FILE* plan = std::fopen("target.window", "r")) {
    if (std::fscanf(plan, "%d %d %d %d", &x, &y, &width, &height) != 4) width = 0;
    std::fclose(plan);
  }
  if (width <= 0 || height <= 0) return 2;

  // Woken by names changing in the folder rather than by looking at it every few milliseconds:
  // whatever this program does while it waits, wineserver does with the splash being measured.
  HANDLE changes = FindFirstChangeNotificationA(".", FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
  while (!Exists("open")) {
    if (changes == INVALID_HANDLE_VALUE) {
      Sleep(5);
      continue;
    }
    WaitForSingleObject(changes, 100);
    FindNextChangeNotification(changes);
  }

  WNDCLASSA type{};
  type.lpfnWndProc = Procedure;
  type.hInstance = instance;
  type.hbrBackground = CreateSolidBrush(RGB(0, 255, 0));
  type.lpszClassName = "LumivelBenchTarget";
  RegisterClassA(&type);
  // A plain popup, as the window tests' tool opens: its X window is the one the bench names.
  HWND window = CreateWindowExA(0, type.lpszClassName, "lumivel bench target", WS_POPUP, x, y, width, height, nullptr,
                                nullptr, instance, nullptr);
  if (!window) return 1;
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);

  for (;;) {
    const DWORD woke = changes == INVALID_HANDLE_VALUE
                           ? MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT)
                           : MsgWaitForMultipleObjects(1, &changes, FALSE, 1000, QS_ALLINPUT);
    if (woke == WAIT_OBJECT_0 && changes != INVALID_HANDLE_VALUE) FindNextChangeNotification(changes);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    if (Exists("close") || !Exists("target.window")) break;
  }
  DestroyWindow(window);
  return 0;
}
