// X11 only. The primary output through RandR.
#include "platform/x11/primary_output.h"

#include <X11/extensions/Xrandr.h>

namespace platform::x11 {
namespace {

// Finds the bounds of the primary monitor through RandR, or falls back to the whole default
// screen. PrimaryOutputBounds reads the current resources, tries the output marked primary, then
// each output in turn, and keeps the first one that is connected and has a CRTC of nonzero size.
// CrtcBounds checks one output and frees what it fetched, whether or not it found bounds.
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

}  // namespace

TRect PrimaryOutputBounds(Display* display) {
  const int screen = DefaultScreen(display);
  TRect bounds{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
  int eventBase, errorBase, major = 0, minor = 0;
  // GetScreenResourcesCurrent (1.3) answers from the server's state without probing monitors.
  if (!XRRQueryExtension(display, &eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor) ||
      major * 100 + minor < 103)
    return bounds;
  const Window root = RootWindow(display, screen);
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
  if (!resources) return bounds;
  TRect found;
  const RROutput primary = XRRGetOutputPrimary(display, root);
  // With no primary output set, the query gives 0 and the loop below decides: with two monitors,
  // the first connected one listed wins.
  bool have = primary && CrtcBounds(display, resources, primary, found);
  for (int i = 0; !have && i < resources->noutput; ++i)
    have = CrtcBounds(display, resources, resources->outputs[i], found);
  XRRFreeScreenResources(resources);
  // Without RandR 1.3 or a lit output, this is the screen spanning all monitors.
  return have ? found : bounds;
}

}  // namespace platform::x11
