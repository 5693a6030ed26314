// Windows only. The baseline lumivel.exe is measured against: about the least a Win32 program can
// do to show the same picture with the same label, centred on the primary screen, and then wait
// on "waiting.tmp" as Lumivel does: every 100 ms two probes (open for reading and writing, read
// its attributes, close), one read of the first line, the label redrawn when the line changed,
// exit 0 when the first probe fails. Under Wine it is what Wine itself costs for such a window.
//
// usage: bench_minimal_splash_win32.exe [--launch=WHEN] [picture.bmp]
//        (default picture: LumivelBackgroundPicture.bmp)
//
// It needs "waiting.tmp" to exist when it starts, or it leaves at its first tick.
//
// --launch also starts Demo.exe from beside itself with ShellExecuteA, as Lumivel starts its
// target, so that what the launch costs the first frame can be told apart from the rest:
//   before      before the window is created, where Lumivel does it
//   thread      at the same point, but from a thread of its own, so the window need not wait
//   after-paint from a message posted at the end of the first WM_PAINT
//   first-tick  at the first timer tick, 100 ms after the first paint
// shell32.dll is loaded at the start in every case, as Lumivel's import of it is.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr const char* StatusFile = "waiting.tmp";
constexpr const char* FirstText = "Loading . . .";
constexpr UINT TickMs = 100;
constexpr UINT_PTR TickId = 1;
// What Lumivel's probes share, so that a target deleting or renaming the file is never refused.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The picture file, mapped: a 24-bit bottom-up BMP's pixel rows are already a DIB that
// SetDIBitsToDevice takes as they are, so nothing is copied or converted and no picture-sized
// buffer is allocated. 24-bit, uncompressed, bottom-up only: that is all the bench pictures are.
class Bmp {
 public:
  bool Open(const char* path) {
    const HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    const HANDLE mapping = GetFileSizeEx(file, &size) && size.QuadPart >= 54
                               ? CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr)
                               : nullptr;
    CloseHandle(file);  // the mapping keeps the file open
    if (!mapping) return false;
    file_ = static_cast<const unsigned char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    CloseHandle(mapping);  // and the view keeps the mapping
    if (!file_) return false;
    const std::uint32_t offset = Le32(&file_[10]);
    Width = static_cast<std::int32_t>(Le32(&file_[18]));
    Height = static_cast<std::int32_t>(Le32(&file_[22]));
    const std::uint64_t stride = (static_cast<std::uint64_t>(Width) * 3 + 3) & ~std::uint64_t{3};
    const auto fileSize = static_cast<std::uint64_t>(size.QuadPart);
    if (file_[0] != 'B' || file_[1] != 'M' || Width <= 0 || Height <= 0 || file_[28] != 24 ||
        Le32(&file_[30]) != 0 || offset + stride * static_cast<std::uint64_t>(Height) > fileSize)
      return false;
    Pixels = &file_[offset];
    // Written here rather than pointed at in the file: the file's header may be a later version
    // than BITMAPINFOHEADER, which this one stands for in every field GDI reads.
    Info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    Info.bmiHeader.biWidth = Width;
    Info.bmiHeader.biHeight = Height;  // positive: bottom-up, as stored
    Info.bmiHeader.biPlanes = 1;
    Info.bmiHeader.biBitCount = 24;
    Info.bmiHeader.biCompression = BI_RGB;
    return true;
  }

  int Width = 0, Height = 0;
  const unsigned char* Pixels = nullptr;
  BITMAPINFO Info{};

 private:
  static std::uint32_t Le32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  }

  const unsigned char* file_ = nullptr;
};

Bmp picture;
HFONT font = nullptr;
std::string shown = FirstText;

enum class Launch { Never, Before, Thread, AfterPaint, FirstTick };
Launch launch = Launch::Never;
constexpr UINT LaunchMessage = WM_APP;
decltype(&ShellExecuteA) shellExecute = nullptr;

// Demo.exe beside this program, the way Lumivel names its target.
void LaunchTarget() {
  if (!shellExecute) return;
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  std::string target(path, length);
  target = target.substr(0, target.find_last_of('\\') + 1) + "Demo.exe";
  shellExecute(nullptr, "open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  shellExecute = nullptr;  // once
}

DWORD WINAPI LaunchThread(void*) {
  LaunchTarget();
  return 0;
}

// Lumivel's probe: open for update, read the attributes through the handle, close.
bool CanOpenForUpdate() {
  const HANDLE file =
      CreateFileA(StatusFile, GENERIC_READ | GENERIC_WRITE, ShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = GetFileInformationByHandle(file, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
  CloseHandle(file);
  return ok;
}

std::string ReadFirstLine() {
  char buffer[256];
  const HANDLE file = CreateFileA(StatusFile, GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  DWORD got = 0;
  if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) got = 0;
  CloseHandle(file);
  std::string line(buffer, got);
  return line.substr(0, line.find_first_of("\r\n"));
}

// The label's rows, redrawn whole from the picture when the text changes.
RECT LabelRows() { return {0, picture.Height - 20, picture.Width, picture.Height}; }

void Paint(HWND window) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(window, &paint);
  // The whole picture in one call: GDI clips it to the region being painted.
  SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(picture.Width), static_cast<DWORD>(picture.Height), 0, 0, 0,
                    static_cast<UINT>(picture.Height), picture.Pixels, &picture.Info, DIB_RGB_COLORS);
  const HGDIOBJ previous = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  TextOutA(dc, 8, picture.Height - 20, shown.data(), static_cast<int>(shown.size()));
  SelectObject(dc, previous);
  EndPaint(window, &paint);
  if (launch == Launch::AfterPaint && shellExecute) PostMessageA(window, LaunchMessage, 0, 0);
}

void Tick(HWND window) {
  if (launch == Launch::FirstTick) LaunchTarget();
  if (!CanOpenForUpdate()) {
    PostQuitMessage(0);
    return;
  }
  if (!CanOpenForUpdate()) return;  // being deleted right now: leave the label as it is
  const std::string line = ReadFirstLine();
  if (line == shown) return;
  shown = line;
  const RECT rows = LabelRows();
  InvalidateRect(window, &rows, FALSE);
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // the picture covers every pixel: an erase would only flash
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_TIMER:
      if (wParam == TickId) Tick(window);
      return 0;
    case LaunchMessage:
      LaunchTarget();
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  std::string path = "LumivelBackgroundPicture.bmp";
  // Words between spaces: the bench passes no quoted ones.
  const std::string line = commandLine ? commandLine : "";
  for (std::size_t at = 0; at < line.size();) {
    const std::size_t end = std::min(line.find(' ', at), line.size());
    const std::string word = line.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    if (word == "--launch=before")
      launch = Launch::Before;
    else if (word == "--launch=thread")
      launch = Launch::Thread;
    else if (word == "--launch=after-paint")
      launch = Launch::AfterPaint;
    else if (word == "--launch=first-tick")
      launch = Launch::FirstTick;
    else
      path = word;
  }
  if (launch != Launch::Never) {
    // Loaded at the start whenever the call comes, as Lumivel's import of it is loaded with the
    // program: between the variants only the call moves.
    if (const HMODULE shell = LoadLibraryA("shell32.dll"))
      shellExecute = reinterpret_cast<decltype(&ShellExecuteA)>(
          reinterpret_cast<void*>(GetProcAddress(shell, "ShellExecuteA")));
  }
  if (!picture.Open(path.c_str())) return 1;
  if (launch == Launch::Before) LaunchTarget();
  if (launch == Launch::Thread) {
    if (const HANDLE thread = CreateThread(nullptr, 0, LaunchThread, nullptr, 0, nullptr)) CloseHandle(thread);
  }

  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = Procedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.lpszClassName = "MinimalSplash";
  if (!RegisterClassA(&windowClass)) return 1;
  const int x = (GetSystemMetrics(SM_CXSCREEN) - picture.Width) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - picture.Height) / 2;
  const HWND window = CreateWindowExA(WS_EX_TOPMOST, windowClass.lpszClassName, "", WS_POPUP, x, y, picture.Width,
                                      picture.Height, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  // Shown before the font is made, so that the window manager maps the window while the rest is
  // prepared; the first WM_PAINT comes after, from UpdateWindow.
  ShowWindow(window, SW_SHOW);
  font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
  UpdateWindow(window);
  if (!SetTimer(window, TickId, TickMs, nullptr)) return 1;

  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}
