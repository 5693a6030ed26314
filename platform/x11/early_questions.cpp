// X11 only. The first questions of a start, on a connection of their own.
#include "platform/x11/early_questions.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/x11/connection.h"
#include "platform/x11/screens.h"

namespace platform::x11 {
namespace {

// As long as the display's own setup may take: past that, the display connection asks itself.
constexpr auto AnswerTimeout = std::chrono::seconds(3);

struct Answers {
  std::mutex mutex;
  std::condition_variable done;
  bool asked = false, finished = false, answered = false;
  xcb_window_t root = 0;
  std::vector<Atom> atoms;
  TRect screen;
  bool atomsTaken = false, screenTaken = false;
};

Answers& Early() {
  static Answers* const answers = new Answers;  // never freed: its thread may outlive every caller
  return *answers;
}

void Ask(const char* const* names, std::size_t count) {
  Answers& early = Early();
  std::vector<Atom> atoms(count, None);
  TRect screen;
  xcb_window_t root = 0;
  bool answered = false;
  int number = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &number);
  if (!xcb_connection_has_error(connection)) {
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < number && screens.rem; ++i) xcb_screen_next(&screens);
    if (screens.rem) {
      const xcb_screen_t& chosen = *screens.data;
      root = chosen.root;
      // One round trip for all of these together; RandR's version and monitors take the second.
      xcb_prefetch_extension_data(connection, &xcb_randr_id);
      std::vector<xcb_intern_atom_cookie_t> cookies;
      for (std::size_t i = 0; i < count; ++i)
        cookies.push_back(xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]));
      answered = true;
      for (std::size_t i = 0; i < count; ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
        atoms[i] = reply ? reply->atom : None;
        answered = answered && atoms[i] != None;
        std::free(reply);
      }
      screen = PrimaryScreenBoundsOn(connection, root, {0, 0, chosen.width_in_pixels, chosen.height_in_pixels});
      answered = answered && !xcb_connection_has_error(connection);
    }
  }
  xcb_disconnect(connection);
  std::lock_guard<std::mutex> lock(early.mutex);
  early.finished = true;
  early.answered = answered;
  early.root = root;
  early.atoms = std::move(atoms);
  early.screen = screen;
  early.done.notify_all();
}

// The answers for the screen of `root` once they came, with the lock held; null otherwise.
Answers* Answered(Window root, std::unique_lock<std::mutex>& lock) {
  Answers& early = Early();
  lock = std::unique_lock<std::mutex>(early.mutex);
  if (!early.asked) return nullptr;
  if (!early.done.wait_for(lock, AnswerTimeout, [&] { return early.finished; })) return nullptr;
  return early.answered && early.root == root ? &early : nullptr;
}

}  // namespace

bool AskEarly(const char* const* names, std::size_t count) {
  {
    std::lock_guard<std::mutex> lock(Early().mutex);
    if (Early().asked) return true;
    Early().asked = true;
  }
  if (StartHelperThread([names, count] { Ask(names, count); })) return true;
  std::lock_guard<std::mutex> lock(Early().mutex);
  Early().asked = false;
  return false;
}

std::optional<std::vector<Atom>> TakeEarlyAtoms(Window root) {
  std::unique_lock<std::mutex> lock;
  Answers* early = Answered(root, lock);
  if (!early || early->atomsTaken) return std::nullopt;
  early->atomsTaken = true;
  return early->atoms;
}

std::optional<TRect> TakeEarlyPrimaryScreen(Window root) {
  std::unique_lock<std::mutex> lock;
  Answers* early = Answered(root, lock);
  if (!early || early->screenTaken) return std::nullopt;
  early->screenTaken = true;
  return early->screen;
}

}  // namespace platform::x11
