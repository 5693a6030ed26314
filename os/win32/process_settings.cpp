// Windows only. Process-wide settings of the splash itself. Windows has no signal for a file
// grown past a limit, and the main thread's stack is the size the executable asks for, which no
// user limit lowers: there is nothing to set.
#include "os/process_settings.h"

namespace os {

void IgnoreFileSizeSignal() {}

int RunOnStackOfAtLeast(std::size_t, const std::function<int()>& work) { return work(); }

}  // namespace os
