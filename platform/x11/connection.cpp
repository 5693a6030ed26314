// X11 only. Opening the display once, and what happens when it goes away.
#include "platform/x11/connection.h"

#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include <pthread.h>
#include <unistd.h>

#include "platform/x11/early_questions.h"

// Last: its macros are meant for Xlib's own sources. It gives the connection's resource range.
#include <X11/Xlibint.h>

namespace platform::x11 {
namespace {

// Losing the server leaves nothing to show: say so in one line and end, rather than let Xlib
// print its own report and exit with whatever it chooses.
int OnIoError(Display*) {
  std::fputs("lumivel: the connection to the X server was lost\n", stderr);
  std::fflush(nullptr);
  std::_Exit(1);
}

// Xlib's own handler for errors, which prints a report and exits with 1.
XErrorHandler& DefaultErrorHandler() {
  static XErrorHandler handler = nullptr;
  return handler;
}

// The requests, by serial number, sent about windows of other programs, which may be gone or
// changed by the time the server reads them: their errors say only that.
std::vector<std::pair<unsigned long, unsigned long>>& OthersWindowsRequests() {
  static std::vector<std::pair<unsigned long, unsigned long>> ranges;
  return ranges;
}

// The first request of the guard still open, whose errors come back while it lives.
std::optional<unsigned long>& OpenOthersWindowsRequests() {
  static std::optional<unsigned long> first;
  return first;
}

bool AboutOthersWindows(unsigned long serial) {
  if (OpenOthersWindowsRequests() && serial >= *OpenOthersWindowsRequests()) return true;
  for (const auto& [first, end] : OthersWindowsRequests())
    if (serial >= first && serial < end) return true;
  return false;
}

// Another client can destroy our windows (and with them what is drawn on them); the next request
// about one then fails. Nothing is left to show: end as closing the window does, with one line
// saying why, instead of Xlib's report and status 1. Errors about anything else are Xlib's.
int OnError(Display* display, XErrorEvent* error) {
  if (AboutOthersWindows(error->serial)) return 0;
  // Only "no such window" or "no such drawable": anything else about our resources (the server
  // out of memory for a pixmap, say) is a failure, and Xlib's report with status 1 says so.
  const bool gone = error->error_code == BadWindow || error->error_code == BadDrawable;
  if (!gone || !OwnResource(display, error->resourceid)) return DefaultErrorHandler()(display, error);
  EndForDestroyedWindow();
}

// A local server answers the connection setup in milliseconds, a busy remote one within a second.
constexpr auto SetupTimeout = std::chrono::seconds(3);

bool& SetupTimedOut() {
  static bool timedOut = false;
  return timedOut;
}

// XOpenDisplay waits for the server's setup reply without a timeout, so a server that accepts
// and never answers would hang the splash before it has shown or started anything. The setup
// runs on a thread of its own, started as soon as the program knows it will need the display, so
// that other start-up work runs while the server answers; if it has not finished in time the
// thread is left behind, blocked, and the process ends soon after without it.
struct Setup {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false, abandoned = false;
  Display* display = nullptr;
};

// The setup under way, null before it is started and after it is taken.
std::shared_ptr<Setup>& PendingSetup() {
  static std::shared_ptr<Setup> pending;
  return pending;
}

// Whether the setup has been started (or tried), so that it is started only once.
bool& SetupStarted() {
  static bool started = false;
  return started;
}

// Starts the setup on a thread; false, nothing started, without a thread to spare.
bool StartSetup() {
  SetupStarted() = true;
  // XKB's two round trips at connection time buy nothing here: the splash handles no keys, and a
  // message box's Return, Escape and Tab are the same in the core keyboard mapping.
  XkbIgnoreExtension(True);
  auto setup = std::make_shared<Setup>();
  const bool started = StartHelperThread([setup] {
    Display* display = XOpenDisplay(nullptr);
    std::lock_guard<std::mutex> lock(setup->mutex);
    setup->finished = true;
    setup->display = display;
    // Too late: nobody will use it, and the process is on its way out.
    if (!setup->abandoned) setup->done.notify_one();
  });
  if (started) PendingSetup() = std::move(setup);
  return started;
}

Display* OpenWithTimeout() {
  // Without a thread to spare the setup is waited for here, as long as it takes.
  if (!PendingSetup() && !StartSetup()) return XOpenDisplay(nullptr);
  const std::shared_ptr<Setup> setup = std::move(PendingSetup());
  std::unique_lock<std::mutex> lock(setup->mutex);
  if (!setup->done.wait_for(lock, SetupTimeout, [&] { return setup->finished; })) {
    setup->abandoned = true;
    SetupTimedOut() = true;
    return nullptr;
  }
  return setup->display;
}

Display* OpenOnce() {
  Display* display = OpenWithTimeout();
  if (display) {
    XSetIOErrorHandler(OnIoError);
    DefaultErrorHandler() = XSetErrorHandler(OnError);
  }
  return display;
}

}  // namespace

RequestsAboutOthersWindows::RequestsAboutOthersWindows(Display* display)
    : display_(display), first_(NextRequest(display)) {
  OpenOthersWindowsRequests() = first_;
}

RequestsAboutOthersWindows::~RequestsAboutOthersWindows() {
  auto& ranges = OthersWindowsRequests();
  // Errors of requests the server has answered already have been handled.
  const unsigned long handled = LastKnownRequestProcessed(display_);
  ranges.erase(std::remove_if(ranges.begin(), ranges.end(), [&](const auto& range) { return range.second <= handled; }),
               ranges.end());
  ranges.emplace_back(first_, NextRequest(display_));
  OpenOthersWindowsRequests().reset();
}

bool StartHelperThread(std::function<void()> work) {
  // The system's default stack for a thread follows the limit of the main thread's stack, which
  // may be a few KiB: fontconfig and Xlib need far more.
  constexpr std::size_t StackSize = 4 << 20;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_attr_setstacksize(&attributes, StackSize);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  auto* job = new (std::nothrow) std::function<void()>(std::move(work));
  pthread_t thread;
  const bool started = job && pthread_create(&thread, &attributes, [](void* argument) -> void* {
    std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(argument));
    (*owned)();
    return nullptr;
  }, job) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) delete job;
  return started;
}

void StartConnecting() {
  if (!SetupStarted()) StartSetup();
}

Display* Connection() {
  static Display* const display = OpenOnce();
  return display;
}

bool ConnectionTimedOut() { return SetupTimedOut(); }

void EndForDestroyedWindow() {
  std::fputs("lumivel: the window was destroyed by another program\n", stderr);
  std::fflush(nullptr);
  std::_Exit(0);
}

bool OwnResource(Display* display, XID resource) {
  // Xlib hands out ids from the range the server gave it at setup: its base, with the bits of its
  // mask free.
  return resource != 0 && (resource & ~display->resource_mask) == display->resource_base;
}

namespace {

constexpr const char* AtomNames[] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "UTF8_STRING", "_NET_WM_NAME",
                                     "_NET_WM_STATE", "_NET_WM_STATE_ABOVE", "_NET_WM_WINDOW_TYPE",
                                     "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG",
                                     "_MOTIF_WM_HINTS", "_NET_WM_PID", "_LUMIVEL_MESSAGE_TEXT",
                                     "_NET_WM_USER_TIME", "_NET_RESTACK_WINDOW"};
constexpr std::size_t AtomCount = sizeof(AtomNames) / sizeof(AtomNames[0]);
static_assert(AtomCount * sizeof(Atom) == sizeof(Atoms));

// The questions for the atoms, asked while there is other work to do before their answers count.
struct AtomQuestions {
  bool asked = false;
  xcb_intern_atom_cookie_t cookies[AtomCount];
};

AtomQuestions& PendingAtoms() {
  static AtomQuestions questions;
  return questions;
}

}  // namespace

bool AskForAtomsEarly() { return StartQuestions().Ask(AtomNames, AtomCount); }

void AskForAtoms(Display* display) {
  AtomQuestions& questions = PendingAtoms();
  if (questions.asked) return;
  xcb_connection_t* connection = XGetXCBConnection(display);
  for (std::size_t i = 0; i < AtomCount; ++i)
    questions.cookies[i] =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(AtomNames[i])), AtomNames[i]);
  questions.asked = true;
}

const Atoms& GetAtoms() {
  static const Atoms atoms = [] {
    Display* display = Connection();
    Atoms result;
    if (const auto early = StartQuestions().TakeAtoms(DefaultRootWindow(display))) {
      std::memcpy(&result, early->data(), sizeof(result));
      return result;
    }
    AskForAtoms(display);
    xcb_connection_t* connection = XGetXCBConnection(display);
    Atom values[AtomCount];
    // All were sent together: the first answer waited for brings the others with it.
    for (std::size_t i = 0; i < AtomCount; ++i) {
      xcb_generic_error_t* error = nullptr;
      xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, PendingAtoms().cookies[i], &error);
      values[i] = reply ? reply->atom : None;
      std::free(reply);
      std::free(error);
    }
    std::memcpy(&result, values, sizeof(result));
    return result;
  }();
  return atoms;
}

void SetTopLevelProperties(Window window, const char* titleUtf8, Atom windowType, bool takesKeyboard) {
  Display* display = Connection();
  const Atoms& atoms = GetAtoms();
  SetTextProperty(window, atoms._NET_WM_NAME, titleUtf8);
  XClassHint classHint{const_cast<char*>("lumivel"), const_cast<char*>("Lumivel")};
  XSetClassHint(display, window, &classHint);
  XWMHints wmHints{};
  wmHints.flags = InputHint | StateHint;
  wmHints.input = takesKeyboard ? True : False;
  wmHints.initial_state = NormalState;
  XSetWMHints(display, window, &wmHints);
  Atom protocols[] = {atoms.WM_DELETE_WINDOW};
  // What XSetWMProtocols sets, without its own question for the WM_PROTOCOLS atom.
  XChangeProperty(display, window, atoms.WM_PROTOCOLS, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(protocols), 1);
  XChangeProperty(display, window, atoms._NET_WM_WINDOW_TYPE, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&windowType), 1);
  long pid = getpid();
  XChangeProperty(display, window, atoms._NET_WM_PID, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&pid), 1);
  if (!takesKeyboard) {
    long never = 0;
    XChangeProperty(display, window, atoms._NET_WM_USER_TIME, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&never), 1);
  }
}

void SetTextProperty(Window window, Atom property, const char* utf8) {
  Display* display = Connection();
  const Atoms& atoms = GetAtoms();
  XChangeProperty(display, window, property, atoms.UTF8_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8), static_cast<int>(std::strlen(utf8)));
  if (property == atoms._NET_WM_NAME) XStoreName(display, window, utf8);
}

}  // namespace platform::x11
