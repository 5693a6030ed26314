// X11 only. Right-to-left scripts in the order they are drawn.
#pragma once

#include <X11/Xft/Xft.h>

#include <cstddef>
#include <vector>

namespace platform::x11 {

class FriBidiLibrary;

// Characters from left to right as they appear on screen. Text without a right-to-left character
// or direction control is returned as it is; otherwise FriBidi reorders it (Hebrew, Arabic with
// numbers and Latin inside), joins Arabic letters into their presentation forms, and the
// invisible direction controls are left out. `logical` answers, for each drawn position, which
// character of `chars` is there. FriBidi is the program's (FriBidiLibrary::Shared()).
std::vector<FcChar32> VisualOrder(const std::vector<FcChar32>& chars, std::vector<std::size_t>* logical);

// The same with the given FriBidi. Without one (none could be loaded) right-to-left text keeps
// the order it is written in, and only the direction controls are left out.
std::vector<FcChar32> VisualOrder(const std::vector<FcChar32>& chars, std::vector<std::size_t>* logical,
                                  const FriBidiLibrary* fribidi);

}  // namespace platform::x11
