// Portable interface, implemented in os/linux and os/win32. Which processes descend from a
// program we started: the windows a program shows may come from a launcher's child, or from a
// child the program left behind when it ended.
#pragma once

#include <cstdint>

namespace os {

using ProcessId = std::int64_t;

// The calling process.
ProcessId CurrentProcessId();

// Whether `candidate` is `ancestor` or one of its descendants, as far as the system still knows
// them. Linux: the ancestor was started in a session of its own, so every process of that session
// is its descendant even after the ancestor has ended and its children went to init; a process
// that left the session is traced through its parents. Windows: through the recorded parents,
// which are lost where one of them has ended.
bool DescendsFrom(ProcessId candidate, ProcessId ancestor);

}  // namespace os
