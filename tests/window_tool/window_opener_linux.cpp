// Linux only. A target's window for the window tests: opens a plain window of one colour where it
// is told, the way a program's first dialog would, and keeps it open.
//
//   window_opener NAME X Y WIDTH HEIGHT [--pid] [--detach]
//
// --pid sets _NET_WM_PID, as toolkits do (without it only the server knows whose the window is);
// --detach opens it from a child and ends the program itself with 0 at once, as a launcher does.
// Opens it once NAME.open appears in the current directory, as a program shows its dialog while
// the splash is up; writes NAME.shown there once the window is mapped, with its id; closes it and
// ends when NAME.close appears or the directory is removed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

bool Exists(const std::string& name) { return access(name.c_str(), F_OK) == 0; }

bool DirectoryRemoved() {
  struct stat st;
  return stat(".", &st) != 0 || st.st_nlink == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: window_opener NAME X Y WIDTH HEIGHT [--pid] [--detach]\n");
    return 2;
  }
  const std::string name = argv[1];
  const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
  const int width = std::atoi(argv[4]), height = std::atoi(argv[5]);
  bool setPid = false, detach = false;
  for (int i = 6; i < argc; ++i) {
    if (std::strcmp(argv[i], "--pid") == 0) setPid = true;
    if (std::strcmp(argv[i], "--detach") == 0) detach = true;
  }
  if (detach && fork() != 0) return 0;
  while (!Exists(name + ".open"))
    if (DirectoryRemoved() || poll(nullptr, 0, 10) < 0) return 1;

  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  const int screen = DefaultScreen(display);
  // Pure green: nothing the splash draws has it.
  XSetWindowAttributes attributes{};
  attributes.background_pixel = 0x00ff00;
  attributes.event_mask = StructureNotifyMask;
  const Window window = XCreateWindow(display, RootWindow(display, screen), x, y, width, height, 0, 24, InputOutput,
                                      DefaultVisual(display, screen), CWBackPixel | CWEventMask, &attributes);
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = x;
  hints.y = y;
  hints.width = width;
  hints.height = height;
  XSetWMNormalHints(display, window, &hints);
  XStoreName(display, window, name.c_str());
  if (setPid) {
    long pid = getpid();
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
  }
  XMapWindow(display, window);
  XFlush(display);

  bool shown = false;
  while (!Exists(name + ".close") && !DirectoryRemoved()) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && !shown) {
        shown = true;
        std::ofstream(name + ".shown.new") << window << "\n" << getpid() << "\n";
        std::rename((name + ".shown.new").c_str(), (name + ".shown").c_str());
      }
    }
    pollfd wait{ConnectionNumber(display), POLLIN, 0};
    poll(&wait, 1, 100);
  }
  XCloseDisplay(display);
  return 0;
}
