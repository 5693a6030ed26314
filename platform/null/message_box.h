// Null backend only. Message boxes, recorded and answered at once.
#pragma once

#include <string>

#include "platform/backend.h"

namespace platform::null {

void ShowMessageBox(const std::string& title, const std::string& text, backend::MessageIcon icon);

}  // namespace platform::null
