// Null backend only. The primary screen is what the test set up.
#include "platform/null/screens.h"

#include "platform/null/recorder.h"

namespace platform::null {

TRect PrimaryScreenBounds() { return Configuration().Screen; }

}  // namespace platform::null
