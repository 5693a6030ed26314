// Windows only. The target the benchmarks give lumivel.exe under Wine, as Demo.exe: a GUI program
// (a console one would bring Wine's conhost.exe and its window onto the screen being measured)
// that shows nothing and then sleeps without waking, so that neither the screen nor wineserver
// sees anything of it once it has started. The bench kills it at the end of each run.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  Sleep(INFINITE);
  return 0;
}
