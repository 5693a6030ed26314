// Null backend only. The screens: the one the setup describes.
#pragma once

#include "platform/classes.h"

namespace platform::null {

TRect PrimaryScreenBounds();

}  // namespace platform::null
