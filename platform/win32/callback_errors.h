// Windows only. Exceptions raised while the system calls us back, carried out to our own frames.
#pragma once

#include <exception>

namespace platform::win32 {

// A window procedure runs below the system's frames, which an exception must not unwind through:
// it catches what its handlers throw and keeps it here. The first one is kept; any later ones
// are consequences of it.
void KeepCallbackError(std::exception_ptr error);

// Rethrows the kept exception, if there is one, once the call into the system that ran the
// window procedure has returned.
void RethrowCallbackError();

}  // namespace platform::win32
