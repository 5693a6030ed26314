// Portable interface. Process-wide settings of the splash itself: signals, and the stack its
// work runs on.
#pragma once

#include <cstddef>
#include <functional>

namespace os {

// A write past the file-size limit (`ulimit -f`) then fails with an error, as any failed write
// does, instead of ending the process by a signal. Programs it starts get the default back.
// Nothing to do on a system without that signal.
void IgnoreFileSizeSignal();

// Runs `work` and returns what it returns, on a stack of at least `bytes`. The main thread's
// stack follows the user's limit (`ulimit -s`), which may be a few KiB: far too little for the
// font libraries. When the limit is that low the work runs on a thread of its own, which has a
// stack of that size, and the caller waits for it; when no thread can be had, it runs here.
int RunOnStackOfAtLeast(std::size_t bytes, const std::function<int()>& work);

}  // namespace os
