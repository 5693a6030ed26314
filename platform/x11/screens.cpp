// X11 only. The screens through RandR: where the primary one is.
#include "platform/x11/screens.h"

#include <X11/extensions/Xrandr.h>

namespace platform::x11 {
namespace {

bool CrtcBounds(Display* display, XRRScreenResources* resources, RROutput output, TRect& bounds) {
  XRROutputInfo* info = XRRGetOutputInfo(display, resources, output);
  if (!info) return false;
  bool found = false;
  if (info->connection == RR_Connected && info->crtc) {
    if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, info->crtc)) {
      if (crtc->width > 0 && crtc->height > 0) {
        bounds = {crtc->x, crtc->y, static_cast<int>(crtc->width), static_cast<int>(crtc->height)};
        found = true;
      }
      XRRFreeCrtcInfo(crtc);
    }
  }
  XRRFreeOutputInfo(info);
  return found;
}

// RandR 1.5 monitors are what desktops arrange, and what `xrandr --setmonitor` defines, also
// where one output spans several screens or several outputs make one monitor.
bool PrimaryMonitor(Display* display, Window root, TRect& bounds) {
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
  if (!monitors) return false;
  int chosen = -1;
  for (int i = 0; i < count; ++i) {
    if (monitors[i].width <= 0 || monitors[i].height <= 0) continue;
    if (chosen < 0) chosen = i;
    if (monitors[i].primary) {
      chosen = i;
      break;
    }
  }
  if (chosen >= 0)
    bounds = {monitors[chosen].x, monitors[chosen].y, monitors[chosen].width, monitors[chosen].height};
  XRRFreeMonitors(monitors);
  return chosen >= 0;
}

}  // namespace

TRect PrimaryScreenBounds(Display* display) {
  const int screen = DefaultScreen(display);
  TRect bounds{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
  int eventBase, errorBase, major = 0, minor = 0;
  // GetScreenResourcesCurrent (1.3) answers from the server's state without probing monitors.
  if (!XRRQueryExtension(display, &eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor) ||
      major * 100 + minor < 103)
    return bounds;
  const Window root = RootWindow(display, screen);
  TRect found;
  if (major * 100 + minor >= 105 && PrimaryMonitor(display, root, found)) return found;
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
  if (!resources) return bounds;
  const RROutput primary = XRRGetOutputPrimary(display, root);
  bool have = primary && CrtcBounds(display, resources, primary, found);
  for (int i = 0; !have && i < resources->noutput; ++i)
    have = CrtcBounds(display, resources, resources->outputs[i], found);
  XRRFreeScreenResources(resources);
  return have ? found : bounds;
}

}  // namespace platform::x11
