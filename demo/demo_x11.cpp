// The bundled demo target: a stand-in for a slow-starting application. It reports its start-up
// steps through the status file Lumivel shows, deletes the file to end the splash, then shows a
// small window of its own for a while.
#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr const char* StatusFile = "waiting.tmp";
constexpr const char* StatusDraft = "waiting.tmp.new";
constexpr const char* StartedMessage = "Demo has started.";

const char* const Steps[] = {
    "Step 1 of 5: reading settings",
    "Step 2 of 5: loading resources",
    "Step 3 of 5: preparing the workspace",
    "Step 4 of 5: opening the main window",
    "Step 5 of 5: ready",
};

// Milliseconds from the environment, so tests can run the demo quickly; anything but a
// non-negative whole number keeps the default.
long MillisecondsFromEnv(const char* name, long fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  return (errno != 0 || *end != '\0' || value < 0) ? fallback : value;
}

// The splash polls the status file while it is written. Rewriting it in place would let it read
// an empty or half-written line; rename() replaces the whole file at once, so every read sees
// either the old line or the new one.
bool ReportStatus(const char* line) {
  std::FILE* draft = std::fopen(StatusDraft, "w");
  if (draft == nullptr) {
    std::perror(StatusDraft);
    return false;
  }
  const bool written = std::fprintf(draft, "%s\n", line) >= 0;
  if (std::fclose(draft) != 0 || !written) {
    std::perror(StatusDraft);
    std::remove(StatusDraft);
    return false;
  }
  if (std::rename(StatusDraft, StatusFile) != 0) {
    std::perror(StatusFile);
    std::remove(StatusDraft);
    return false;
  }
  return true;
}

// An ordinary, centred window titled "Demo" with the message, until the time is up or the user
// closes it. False when there is no display to show it on.
bool ShowStartedWindow(long showMs) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const int screen = DefaultScreen(display);
  XftFont* font = XftFontOpenName(display, screen, "sans-14");
  if (font == nullptr) {
    XCloseDisplay(display);
    return false;
  }

  XGlyphInfo extents;
  XftTextExtentsUtf8(display, font, reinterpret_cast<const FcChar8*>(StartedMessage),
                     static_cast<int>(std::strlen(StartedMessage)), &extents);
  const int width = extents.xOff + 80;
  const int height = font->ascent + font->descent + 60;
  const int x = (DisplayWidth(display, screen) - width) / 2;
  const int y = (DisplayHeight(display, screen) - height) / 2;

  const Window window =
      XCreateSimpleWindow(display, RootWindow(display, screen), x, y, width, height, 1,
                          BlackPixel(display, screen), WhitePixel(display, screen));
  XStoreName(display, window, "Demo");
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
  XChangeProperty(display, window, netWmName, utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>("Demo"), 4);
  // Window managers place a window where they like unless told the position was chosen.
  XSizeHints* hints = XAllocSizeHints();
  if (hints != nullptr) {
    hints->flags = PPosition | PSize;
    hints->x = x;
    hints->y = y;
    hints->width = width;
    hints->height = height;
    XSetWMNormalHints(display, window, hints);
    XFree(hints);
  }
  // Without WM_DELETE_WINDOW the window manager would kill the connection on close.
  Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, window, &deleteWindow, 1);
  XSelectInput(display, window, ExposureMask);
  XMapWindow(display, window);

  Visual* visual = DefaultVisual(display, screen);
  const Colormap colormap = DefaultColormap(display, screen);
  XftDraw* draw = XftDrawCreate(display, window, visual, colormap);
  XftColor black;
  XftColorAllocName(display, visual, colormap, "black", &black);

  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(showMs);
  bool open = true;
  while (open) {
    // XPending first: events already read into Xlib's queue would not wake poll().
    while (open && XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == Expose && event.xexpose.count == 0) {
        XftDrawStringUtf8(draw, &black, font, (width - extents.xOff) / 2,
                          (height - font->ascent - font->descent) / 2 + font->ascent,
                          reinterpret_cast<const FcChar8*>(StartedMessage),
                          static_cast<int>(std::strlen(StartedMessage)));
      } else if (event.type == ClientMessage &&
                 static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) {
        open = false;
      }
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd connection = {ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(left));
  }

  XftColorFree(display, visual, colormap, &black);
  XftDrawDestroy(draw);
  XftFontClose(display, font);
  XDestroyWindow(display, window);
  XCloseDisplay(display);
  return true;
}

}  // namespace

int main() {
  const long stepMs = MillisecondsFromEnv("LUMIVEL_DEMO_STEP_MS", 600);
  const long showMs = MillisecondsFromEnv("LUMIVEL_DEMO_SHOW_MS", 4000);

  bool ok = true;
  for (const char* step : Steps) {
    ok = ReportStatus(step) && ok;
    std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
  }
  // Deleting the status file is what tells the splash to close; gone already is just as good.
  if (std::remove(StatusFile) != 0 && errno != ENOENT) {
    std::perror(StatusFile);
    ok = false;
  }

  if (!ShowStartedWindow(showMs)) std::printf("%s\n", StartedMessage);
  return ok ? 0 : 1;
}
