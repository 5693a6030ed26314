// X11 only. The first questions of a start (the atoms the windows use, the primary monitor) asked
// on a connection of their own, from a thread of their own, while Xlib opens the display. Xlib
// asks three questions of its own one after the other as it connects (BIG-REQUESTS twice, the
// resource database) and these take two more; side by side, the first frame waits for the longer
// of the two only.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/classes.h"

namespace platform::x11 {

class EarlyQuestions {
 public:
  EarlyQuestions();

  // Starts asking the server that DISPLAY names, where it is on this machine: the atoms of `names`
  // (which must outlive the thread), and the primary monitor. Once; false where it is not, or no
  // thread could be had. Before the display connection opens: the authority file's cookie found
  // for the early connection is handed to Xlib for the display connection too.
  bool Ask(const char* const* names, std::size_t count);

  // The atoms' values, in the order of the names; nothing where the connection failed, did not
  // answer in time, or is to another screen than the one whose root window is `root`. Once only.
  std::optional<std::vector<Atom>> TakeAtoms(Window root);

  // The primary monitor's bounds as PrimaryScreenBounds finds them, on the same terms; once only,
  // so that a later question gets the monitors as they are then.
  std::optional<TRect> TakePrimaryScreen(Window root);

 private:
  struct Answers;
  std::shared_ptr<Answers> answers_;  // shared with the thread, which may outlive its asker
};

// The start's own.
EarlyQuestions& StartQuestions();

}  // namespace platform::x11
