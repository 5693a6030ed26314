// Linux only. Process-wide settings of the splash itself: signals, and the stack its work runs on.
#include "os/process_settings.h"

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

namespace os {

// A write past the file size limit then fails with EFBIG instead of ending the process.
void IgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }

int RunOnStackOfAtLeast(std::size_t bytes, const std::function<int()>& work) {
  rlimit stack{};
  // A soft limit that is unlimited or already big enough needs no thread: with 8 MiB allowed and 4
  // MiB asked, the work runs here.
  if (getrlimit(RLIMIT_STACK, &stack) != 0 || stack.rlim_cur == RLIM_INFINITY || stack.rlim_cur >= bytes)
    return work();
  // Job refers to this frame, so the thread must be joined before returning.
  struct Job {
    const std::function<int()>& work;
    int result = 0;
  } job{work};
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return work();
  pthread_attr_setstacksize(&attributes, bytes);
  pthread_t thread;
  const bool started = pthread_create(&thread, &attributes, [](void* argument) -> void* {
    Job& job = *static_cast<Job*>(argument);
    job.result = job.work();
    return nullptr;
  }, &job) == 0;
  pthread_attr_destroy(&attributes);
  // Without a thread the work still runs, on the current stack.
  if (!started) return work();
  pthread_join(thread, nullptr);
  return job.result;
}

}  // namespace os
