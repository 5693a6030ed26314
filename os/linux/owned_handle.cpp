// Linux only. What an owner gives back is a descriptor.
#include "os/owned_handle.h"

#include <unistd.h>

namespace os {

// close() on Linux frees the descriptor even when it reports an error, so it is never retried.
void CloseNative(std::intptr_t native) { close(static_cast<int>(native)); }

}  // namespace os
