// Portable only. The exception family of the component layer.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// Root of the component layer's exceptions: the entry point catches this family and no other.
// Message() is the exact text a user sees.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// A file could not be opened: "Cannot open file %s", with the name as the caller passed it.
class EFOpenError : public Exception {
 public:
  using Exception::Exception;
};

// A read ran past the end of the data: "Stream read error".
class EReadError : public Exception {
 public:
  using Exception::Exception;
};

// The data is not a picture this loader understands: "Bitmap image is not valid".
class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace platform
