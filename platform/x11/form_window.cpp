// X11 only. Creating, placing and showing a form's window, and what its events tell the form.
#include "platform/x11/form_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>

#include "platform/form.h"
#include "platform/x11/colours.h"
#include "platform/x11/connection.h"

namespace platform::x11 {

namespace {

Window CreateHidden(Display* display) {
  XSetWindowAttributes attributes{};
  // No background: the server would fill the window with it before our pictures arrive.
  attributes.background_pixmap = None;
  attributes.event_mask = ExposureMask | StructureNotifyMask | FocusChangeMask;
  attributes.bit_gravity = NorthWestGravity;
  unsigned long mask = CWBackPixmap | CWEventMask | CWBitGravity;
  SetVisualAttributes(display, attributes, mask);
  const WindowVisual& visual = WindowVisualOf(display);
  // XCreateWindow reports a refusal as an asynchronous error, which ends the process like a lost
  // connection; what it returns is always an id.
  return XCreateWindow(display, RootWindow(display, DefaultScreen(display)), 0, 0, 1, 1, 0, visual.Depth,
                       InputOutput, visual.Kind, mask, &attributes);
}

// The server refuses windows of no size and sizes past 16 bits.
int ServerSize(int value) { return std::clamp(value, 1, 32767); }

}  // namespace

FormWindow::FormWindow(TForm& form, Display* display, const std::string& title)
    : form_(form),
      display_(display),
      window_(CreateHidden(display)),
      gc_(XCreateGC(display, window_, 0, nullptr)),
      paint_(form, display, window_, gc_) {
  SetProperties(title);
  Register(window_, this);
}

FormWindow::~FormWindow() {
  Unregister(window_);
  XFreeGC(display_, gc_);
  XDestroyWindow(display_, window_);
}

void FormWindow::SetProperties(const std::string& title) {
  const Atoms& atoms = GetAtoms();
  // A normal window, so the taskbar lists it; the look of a borderless one comes from the
  // Motif hints, which window managers honour for undecorated windows.
  // It handles no keys: the keyboard stays with the window the user was typing in.
  SetTopLevelProperties(window_, title.c_str(), atoms._NET_WM_WINDOW_TYPE_NORMAL, false);
  if (form_.BorderStyle == bsNone) {
    long motif[5] = {2 /* decorations field is set */, 0, 0 /* no decorations */, 0, 0};
    XChangeProperty(display_, window_, atoms._MOTIF_WM_HINTS, atoms._MOTIF_WM_HINTS, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(motif), 5);
  }
  // The window manager reads _NET_WM_STATE only when the window is first mapped.
  if (form_.FormStyle == fsStayOnTop) {
    Atom above = atoms._NET_WM_STATE_ABOVE;
    XChangeProperty(display_, window_, atoms._NET_WM_STATE, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&above), 1);
  }
}

void FormWindow::Place(const TRect& bounds) {
  bounds_ = bounds;
  const int width = ServerSize(bounds.Width), height = ServerSize(bounds.Height);
  XSizeHints hints{};
  hints.flags = USPosition | USSize | PPosition | PSize;
  hints.x = bounds.Left;
  hints.y = bounds.Top;
  hints.width = width;
  hints.height = height;
  if (form_.BorderStyle != bsSizeable) {
    hints.flags |= PMinSize | PMaxSize;
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
  }
  XSetWMNormalHints(display_, window_, &hints);
  XMoveResizeWindow(display_, window_, bounds.Left, bounds.Top, width, height);
}

void FormWindow::Map() {
  // Nothing of no size can be shown; the server would refuse it anyway.
  if (bounds_.Empty() || mapped_) return;
  XMapRaised(display_, window_);
  XFlush(display_);  // the server answers with an Expose, and the pictures go straight in
  mapped_ = true;
}

void FormWindow::Unmap() {
  if (!mapped_) return;
  XUnmapWindow(display_, window_);
  XFlush(display_);
  mapped_ = false;
}

void FormWindow::Invalidate(const TRect& area) {
  dirty_ = Union(dirty_, Intersection(area, {0, 0, bounds_.Width, bounds_.Height}));
}

void FormWindow::StepAsideFor(os::ProcessId program) {
  if (programWindows_ || form_.FormStyle != fsStayOnTop) return;
  programWindows_ = std::make_unique<ProgramWindows>(display_, program, [this](const ShownWindow& shown) {
    OnWindowShown(shown);
  });
}

void FormWindow::OnWindowShown(const ShownWindow& shown) {
  if (!mapped_ || shown.Owner == Whose::Ours || Intersection(shown.Bounds, bounds_).Empty()) return;
  if (shown.Owner == Whose::Program) {
    StepBeneath(shown);
  } else if (!steppedAside_ && !managed_ && !shown.OverrideRedirect) {
    // Without a window manager nothing keeps a window above the ones mapped after it. Menus and
    // tooltips (override-redirect) are left over us: they are there for a moment, and asked for.
    XRaiseWindow(display_, window_);
  }
}

void FormWindow::StepBeneath(const ShownWindow& shown) {
  const Atoms& atoms = GetAtoms();
  // The program's window may be gone again by the time the server reads these.
  const RequestsAboutOthersWindows othersWindows(display_);
  if (!managed_) {
    XWindowChanges changes{};
    changes.sibling = shown.TopLevel;
    changes.stack_mode = Below;
    XConfigureWindow(display_, window_, CWSibling | CWStackMode, &changes);
    steppedAside_ = true;
    return;
  }
  const auto askWindowManager = [&](Atom message, long l0, long l1, long l2) {
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window_;
    request.xclient.message_type = message;
    request.xclient.format = 32;
    request.xclient.data.l[0] = l0;
    request.xclient.data.l[1] = l1;
    request.xclient.data.l[2] = l2;
    XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &request);
  };
  if (!steppedAside_) {
    // Out of the layer above the others (0: remove; the source is a normal program).
    askWindowManager(atoms._NET_WM_STATE, 0, static_cast<long>(atoms._NET_WM_STATE_ABOVE), 0);
  }
  // Beneath the program's window; a window manager takes restacking from pagers (source 2).
  askWindowManager(atoms._NET_RESTACK_WINDOW, 2, static_cast<long>(shown.Client), Below);
  steppedAside_ = true;
}

void FormWindow::HandleEvent(const XEvent& event) {
  switch (event.type) {
    case DestroyNotify:
      // Ours is destroyed only at the end, after it stops taking events: this is another client.
      if (event.xdestroywindow.window == window_) EndForDestroyedWindow();
      break;
    case ReparentNotify:
      managed_ = event.xreparent.parent != DefaultRootWindow(display_);
      break;
    case Expose:
      if (event.xexpose.serial < wholePaintSerial_) break;
      Invalidate({event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height});
      break;
    case FocusIn:
      if (event.xfocus.detail != NotifyInferior && event.xfocus.detail != NotifyPointer)
        form_.DoActivate();
      break;
    case ClientMessage:
      if (static_cast<Atom>(event.xclient.data.l[0]) == GetAtoms().WM_DELETE_WINDOW)
        form_.DoClose();
      break;
    default:
      break;
  }
}

void FormWindow::PaintPending() {
  if (!mapped_) return;
  const TRect whole{0, 0, bounds_.Width, bounds_.Height};
  const TRect covered = Intersection(dirty_, whole);
  if (!whole.Empty() && covered.Width == whole.Width && covered.Height == whole.Height)
    wholePaintSerial_ = NextRequest(display_);
  paint_.Paint(dirty_, whole);
}

}  // namespace platform::x11
