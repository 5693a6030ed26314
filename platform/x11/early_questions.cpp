// X11 only. The first questions of a start, on a connection of their own.
#include "platform/x11/early_questions.h"

#include <X11/Xauth.h>
#include <unistd.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/x11/connection.h"
#include "platform/x11/screens.h"

namespace platform::x11 {
namespace {

// As long as the display's own setup may take: past that, the display connection asks itself.
constexpr auto AnswerTimeout = std::chrono::seconds(3);

// The cookie the connections present, looked up before either is opened. libXau keeps the name of
// the authority file in a buffer of its own that it rewrites on every lookup, so two connections
// must not look up at once: this one lookup runs first, on the asker's thread, and both are given
// what it found. Only for a display on this machine, whose entries are filed under its host name,
// as libxcb files them; a remote display's questions stay with the display connection.
struct Cookie {
  std::string Name, Data;
};

std::optional<Cookie> LocalCookie() {
  const char* display = std::getenv("DISPLAY");
  char* host = nullptr;
  int number = 0, screen = 0;
  if (!display || !xcb_parse_display(display, &host, &number, &screen)) return std::nullopt;
  const bool local = host[0] == '\0' || std::strcmp(host, "unix") == 0;
  std::free(host);
  if (!local) return std::nullopt;
  char hostname[256] = {};
  if (gethostname(hostname, sizeof hostname - 1) != 0) return std::nullopt;
  const std::string displayNumber = std::to_string(number);
  char magic[] = "MIT-MAGIC-COOKIE-1";
  char* types[] = {magic};
  int typeLengths[] = {static_cast<int>(sizeof magic - 1)};
  Xauth* entry = XauGetBestAuthByAddr(FamilyLocal, static_cast<unsigned short>(std::strlen(hostname)), hostname,
                                      static_cast<unsigned short>(displayNumber.size()), displayNumber.c_str(), 1,
                                      types, typeLengths);
  // No entry: the server is asked without one, as the display connection would ask it.
  Cookie cookie;
  if (entry) {
    cookie.Name.assign(entry->name, entry->name_length);
    cookie.Data.assign(entry->data, entry->data_length);
    XauDisposeAuth(entry);
  }
  return cookie;
}

}  // namespace

struct EarlyQuestions::Answers {
  std::mutex mutex;
  std::condition_variable done;
  bool asked = false, finished = false, answered = false;
  xcb_window_t root = 0;
  std::vector<Atom> atoms;
  TRect screen;
  bool atomsTaken = false, screenTaken = false;

  void Ask(const char* const* names, std::size_t count, Cookie cookie);
  // Waits for the answers; true when they came and are for the screen of `root`. The lock held.
  bool For(Window root, std::unique_lock<std::mutex>& lock);
};

void EarlyQuestions::Answers::Ask(const char* const* names, std::size_t count, Cookie cookie) {
  std::vector<Atom> values(count, None);
  TRect primary;
  xcb_window_t screenRoot = 0;
  bool ok = false;
  int number = 0;
  xcb_auth_info_t auth{static_cast<int>(cookie.Name.size()), cookie.Name.data(), static_cast<int>(cookie.Data.size()),
                       cookie.Data.data()};
  xcb_connection_t* connection = xcb_connect_to_display_with_auth_info(nullptr, &auth, &number);
  if (!xcb_connection_has_error(connection)) {
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < number && screens.rem; ++i) xcb_screen_next(&screens);
    if (screens.rem) {
      const xcb_screen_t& chosen = *screens.data;
      screenRoot = chosen.root;
      // One round trip for all of these together; RandR's version and monitors take the second.
      xcb_prefetch_extension_data(connection, &xcb_randr_id);
      std::vector<xcb_intern_atom_cookie_t> cookies;
      for (std::size_t i = 0; i < count; ++i)
        cookies.push_back(xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]));
      ok = true;
      for (std::size_t i = 0; i < count; ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
        values[i] = reply ? reply->atom : None;
        ok = ok && values[i] != None;
        std::free(reply);
      }
      primary = PrimaryScreenBoundsOn(connection, screenRoot, {0, 0, chosen.width_in_pixels, chosen.height_in_pixels});
      ok = ok && !xcb_connection_has_error(connection);
    }
  }
  xcb_disconnect(connection);
  std::lock_guard<std::mutex> lock(mutex);
  finished = true;
  answered = ok;
  root = screenRoot;
  atoms = std::move(values);
  screen = primary;
  done.notify_all();
}

bool EarlyQuestions::Answers::For(Window window, std::unique_lock<std::mutex>& lock) {
  lock = std::unique_lock<std::mutex>(mutex);
  if (!asked || !done.wait_for(lock, AnswerTimeout, [&] { return finished; })) return false;
  return answered && root == window;
}

EarlyQuestions::EarlyQuestions() : answers_(std::make_shared<Answers>()) {}

bool EarlyQuestions::Ask(const char* const* names, std::size_t count) {
  {
    std::lock_guard<std::mutex> lock(answers_->mutex);
    if (answers_->asked) return true;
  }
  std::optional<Cookie> cookie = LocalCookie();
  if (!cookie) return false;
  // The display connection presents the same cookie: Xlib then reads no authority file of its own,
  // so the file is read once, and libXau is never used by two threads.
  if (!cookie->Name.empty())
    XSetAuthorization(cookie->Name.data(), static_cast<int>(cookie->Name.size()), cookie->Data.data(),
                      static_cast<int>(cookie->Data.size()));
  {
    std::lock_guard<std::mutex> lock(answers_->mutex);
    answers_->asked = true;
  }
  if (StartHelperThread([answers = answers_, names, count, cookie = std::move(*cookie)]() mutable {
        answers->Ask(names, count, std::move(cookie));
      }))
    return true;
  std::lock_guard<std::mutex> lock(answers_->mutex);
  answers_->asked = false;
  return false;
}

std::optional<std::vector<Atom>> EarlyQuestions::TakeAtoms(Window root) {
  std::unique_lock<std::mutex> lock;
  if (!answers_->For(root, lock) || answers_->atomsTaken) return std::nullopt;
  answers_->atomsTaken = true;
  return answers_->atoms;
}

std::optional<TRect> EarlyQuestions::TakePrimaryScreen(Window root) {
  std::unique_lock<std::mutex> lock;
  if (!answers_->For(root, lock) || answers_->screenTaken) return std::nullopt;
  answers_->screenTaken = true;
  return answers_->screen;
}

EarlyQuestions& StartQuestions() {
  static EarlyQuestions* const questions = new EarlyQuestions;  // lives as long as the process
  return *questions;
}

}  // namespace platform::x11
