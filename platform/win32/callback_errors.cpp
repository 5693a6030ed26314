// Windows only. The one exception kept between a window procedure and the code that called into
// the system; there is one UI thread, so one slot does.
#include "platform/win32/callback_errors.h"

#include <utility>

namespace platform::win32 {
namespace {

std::exception_ptr& Kept() {
  static std::exception_ptr kept;
  return kept;
}

}  // namespace

void KeepCallbackError(std::exception_ptr error) {
  if (!Kept()) Kept() = std::move(error);
}

void RethrowCallbackError() {
  if (!Kept()) return;
  std::exception_ptr error;
  std::swap(error, Kept());
  std::rethrow_exception(error);
}

}  // namespace platform::win32
