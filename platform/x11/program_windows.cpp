// X11 only. Root children as they map, and the processes behind them.
#include "platform/x11/program_windows.h"

#include <X11/Xatom.h>
#include <X11/extensions/XRes.h>

#include <algorithm>
#include <vector>

#include "platform/x11/connection.h"

namespace platform::x11 {
namespace {

// A window manager's frame holds the program's window among its own decorations, one level down.
std::vector<Window> WindowAndChildren(Display* display, Window top) {
  std::vector<Window> windows{top};
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, top, &root, &parent, &children, &count)) {
    windows.insert(windows.end(), children, children + count);
    if (children) XFree(children);
  }
  return windows;
}

// Each window's process, 0 where unknown. The server answers for the clients behind the windows
// in one round trip, each client named by the base of its resource ids: a window belongs to the
// client with the greatest base not above its id.
std::vector<os::ProcessId> ProcessesByResource(Display* display, const std::vector<Window>& windows) {
  std::vector<XResClientIdSpec> specs;
  for (const Window window : windows) specs.push_back({window, XRES_CLIENT_ID_PID_MASK});
  long count = 0;
  XResClientIdValue* values = nullptr;
  std::vector<os::ProcessId> processes(windows.size(), 0);
  if (XResQueryClientIds(display, static_cast<long>(specs.size()), specs.data(), &count, &values) != Success)
    return processes;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    // A client the server knows no process of (a remote one) still owns its windows.
    XID best = 0;
    for (long j = 0; j < count; ++j) {
      const auto& [client, length, value] = values[j];  // the client, named by its base
      const XID base = client.client;
      if (base <= windows[i] && base >= best) {
        best = base;
        const pid_t pid = XResGetClientPid(&values[j]);
        processes[i] = pid > 0 ? pid : 0;
      }
    }
  }
  XResClientIdsDestroy(count, values);
  return processes;
}

// What the program says of itself, where the server cannot tell.
std::vector<os::ProcessId> ProcessesByProperty(Display* display, const std::vector<Window>& windows) {
  std::vector<os::ProcessId> processes;
  for (const Window window : windows) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    os::ProcessId pid = 0;
    if (XGetWindowProperty(display, window, GetAtoms()._NET_WM_PID, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) == Success &&
        data && format == 32 && items == 1) {
      pid = static_cast<os::ProcessId>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data) XFree(data);
    processes.push_back(pid);
  }
  return processes;
}

}  // namespace

void ReportTopLevelMaps(Display* display) {
  // No other part of the program selects events on the root, so this mask is all of ours there.
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XFlush(display);
}

ProgramWindows::ProgramWindows(Display* display, os::ProcessId program, Shown shown)
    : display_(display), root_(DefaultRootWindow(display)), program_(program), shown_(std::move(shown)) {
  Register(root_, this);
}

ProgramWindows::~ProgramWindows() { Unregister(root_); }

void ProgramWindows::HandleEvent(const XEvent& event) {
  if (event.type != MapNotify || event.xmap.event != root_) return;
  const Window top = event.xmap.window;
  // Ours (the splash, a message box) change nothing, and are known without asking the server:
  // the splash's own map costs no round trip.
  if (OwnResource(display_, top)) return;
  const RequestsAboutOthersWindows othersWindows(display_);
  XWindowAttributes attributes;
  // Gone again already, or never to be seen.
  if (!XGetWindowAttributes(display_, top, &attributes) || attributes.c_class == InputOnly ||
      attributes.map_state != IsViewable)
    return;
  ShownWindow shown;
  shown.TopLevel = top;
  const int border = attributes.border_width;
  shown.Bounds = {attributes.x, attributes.y, attributes.width + 2 * border, attributes.height + 2 * border};
  shown.OverrideRedirect = attributes.override_redirect;

  const std::vector<Window> windows = WindowAndChildren(display_, top);
  if (!hasResourceExtension_) {
    int event, error;
    hasResourceExtension_ = XResQueryExtension(display_, &event, &error) != False;
  }
  const std::vector<os::ProcessId> processes =
      *hasResourceExtension_ ? ProcessesByResource(display_, windows) : ProcessesByProperty(display_, windows);
  const os::ProcessId self = os::CurrentProcessId();
  for (std::size_t i = 0; i < windows.size(); ++i) {
    if (processes[i] == self) {
      shown.Owner = Whose::Ours;
      break;
    }
    if (shown.Owner == Whose::Other && os::DescendsFrom(processes[i], program_)) {
      shown.Owner = Whose::Program;
      shown.Client = windows[i];
    }
  }
  shown_(shown);
}

}  // namespace platform::x11
