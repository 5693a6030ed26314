// X11 only. The screens through RandR, asked on an xcb connection so that its questions go
// out together rather than one round trip each.
#include "platform/x11/screens.h"

#include <X11/Xlib-xcb.h>
#include <xcb/randr.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/x11/early_questions.h"

namespace platform::x11 {
namespace {

// xcb's replies are malloc'd.
struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using Owned = std::unique_ptr<Reply, FreeReply>;

template <typename Reply, typename Cookie>
Owned<Reply> Take(Reply* (*reply)(xcb_connection_t*, Cookie, xcb_generic_error_t**), xcb_connection_t* connection,
                  Cookie cookie) {
  xcb_generic_error_t* error = nullptr;
  Owned<Reply> answer(reply(connection, cookie, &error));
  std::free(error);
  return answer;
}

// RandR 1.5 monitors are what desktops arrange, and what `xrandr --setmonitor` defines, also
// where one output spans several screens or several outputs make one monitor.
bool PrimaryMonitor(xcb_connection_t* connection, xcb_randr_get_monitors_cookie_t cookie, TRect& bounds) {
  const auto monitors = Take(xcb_randr_get_monitors_reply, connection, cookie);
  if (!monitors) return false;
  bool found = false;
  for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
    const xcb_randr_monitor_info_t& monitor = *it.data;
    if (monitor.width == 0 || monitor.height == 0) continue;
    if (!found || monitor.primary) bounds = {monitor.x, monitor.y, monitor.width, monitor.height};
    found = true;
    if (monitor.primary) break;
  }
  return found;
}

// RandR 1.3: the primary output's CRTC, else the first active output's. GetScreenResourcesCurrent
// answers from the server's state without probing the outputs.
bool PrimaryOutput(xcb_connection_t* connection, xcb_window_t root, TRect& bounds) {
  const auto resourcesCookie = xcb_randr_get_screen_resources_current(connection, root);
  const auto primaryCookie = xcb_randr_get_output_primary(connection, root);
  const auto resources = Take(xcb_randr_get_screen_resources_current_reply, connection, resourcesCookie);
  const auto primary = Take(xcb_randr_get_output_primary_reply, connection, primaryCookie);
  if (!resources) return false;
  const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
  const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
  // The primary output first, then the rest in the server's order; every question at once.
  std::vector<xcb_randr_output_t> order;
  if (primary && primary->output) order.push_back(primary->output);
  for (int i = 0; i < count; ++i) order.push_back(outputs[i]);
  std::vector<xcb_randr_get_output_info_cookie_t> infoCookies;
  for (const xcb_randr_output_t output : order)
    infoCookies.push_back(xcb_randr_get_output_info(connection, output, resources->config_timestamp));
  std::vector<xcb_randr_crtc_t> crtcs;
  for (const auto cookie : infoCookies) {
    const auto info = Take(xcb_randr_get_output_info_reply, connection, cookie);
    if (info && info->connection == XCB_RANDR_CONNECTION_CONNECTED && info->crtc) crtcs.push_back(info->crtc);
  }
  std::vector<xcb_randr_get_crtc_info_cookie_t> crtcCookies;
  for (const xcb_randr_crtc_t crtc : crtcs)
    crtcCookies.push_back(xcb_randr_get_crtc_info(connection, crtc, resources->config_timestamp));
  bool found = false;
  for (const auto cookie : crtcCookies) {
    const auto crtc = Take(xcb_randr_get_crtc_info_reply, connection, cookie);
    if (!found && crtc && crtc->width > 0 && crtc->height > 0) {
      bounds = {crtc->x, crtc->y, crtc->width, crtc->height};
      found = true;
    }
  }
  return found;
}

}  // namespace

void AskForScreens(Display* display) { xcb_prefetch_extension_data(XGetXCBConnection(display), &xcb_randr_id); }

TRect PrimaryScreenBoundsOn(xcb_connection_t* connection, xcb_window_t root, const TRect& whole) {
  const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection, &xcb_randr_id);
  if (!randr || !randr->present) return whole;
  // The monitors are asked for with the version, on the likely chance that the server has 1.5;
  // an older one answers that question with an error, and is asked the 1.3 way.
  const auto versionCookie = xcb_randr_query_version(connection, 1, 5);
  const auto monitorsCookie = xcb_randr_get_monitors(connection, root, 1);
  const auto version = Take(xcb_randr_query_version_reply, connection, versionCookie);
  const unsigned level = version ? version->major_version * 100 + version->minor_version : 0;
  TRect found;
  if (level >= 105) {
    if (PrimaryMonitor(connection, monitorsCookie, found)) return found;
  } else {
    xcb_discard_reply(connection, monitorsCookie.sequence);
  }
  if (level >= 103 && PrimaryOutput(connection, root, found)) return found;
  return whole;
}

TRect PrimaryScreenBounds(Display* display) {
  const int screen = DefaultScreen(display);
  const TRect whole{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
  const xcb_window_t root = RootWindow(display, screen);
  // The start's first question was answered on a connection of its own, meanwhile.
  if (const std::optional<TRect> early = StartQuestions().TakePrimaryScreen(root)) return *early;
  return PrimaryScreenBoundsOn(XGetXCBConnection(display), root, whole);
}

double PixelsPerInch(Display* display) {
  constexpr double Designed = 96;
  // Xft's own lookup, so the scale and Xft's idea of a point always agree; the resources it
  // parses are those the connection already fetched.
  const char* value = XGetDefault(display, "Xft", "dpi");
  if (!value) return Designed;
  while (*value == ' ' || *value == '\t') ++value;
  double dpi = 0;
  const char* end = value + std::strlen(value);
  const auto [rest, error] = std::from_chars(value, end, dpi);
  if (error != std::errc() || rest == value || !(dpi > 0) || dpi > 100000) return Designed;
  return dpi;
}

}  // namespace platform::x11
