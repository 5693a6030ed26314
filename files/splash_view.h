// Portable only. The three things the file operations may do to the window.
#pragma once

#include <string>

namespace files {

class SplashView {
 public:
  virtual ~SplashView() = default;
  virtual void SetCaption(const std::string& text) = 0;
  // Switches off (or on) everything that starts a poll of the status file.
  virtual void SetPollingEnabled(bool enabled) = 0;
  // Modal: returns once the user has answered the box.
  virtual void ShowMessage(const std::string& text) = 0;
};

}  // namespace files
