// Null backend only. What the null window system was asked, in order, and how it is set up: the
// part of this backend that a test reads and sets.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/classes.h"

namespace platform::null {

// One line per request, in the order they came:
//   window "<title>"          a form's window was created
//   place <l> <t> <w> <h>     placed
//   map, unmap
//   fill <l> <t> <w> <h>      painted in the form's colour
//   picture <l> <t> <w> <h>   a picture's pixels painted there (window coordinates)
//   label "<text>" <x> <y>    a label's text drawn with its top-left corner there
//   box "<title>" <icon>: <text>   a message box shown (icon: stop or none), answered at once
//   exit <status>             the process was to end
std::vector<std::string>& Journal();

struct Setup {
  // Thrown by Connect when not empty, as a window system that is not there would.
  std::string ConnectError;
  TRect Screen{0, 0, 1280, 1024};
  double PixelsPerInch = 96;
  // Told each line as it is recorded, on the loop's thread: what a user looking at the screen
  // would react to.
  std::function<void(const std::string& line)> Watch;
};
Setup& Configuration();

// Empties the journal and restores the default setup.
void Reset();

// What EndProcess throws instead of ending the process, so that a test sees the status and
// everything recorded up to then. It is no platform::Exception: nothing of ours catches it.
struct ProcessEnded {
  int Status = 0;
};

void Record(const std::string& line);

}  // namespace platform::null
