// Test support for the files layer: a SplashView that only records what it is told, in order.
// Each event is one text, so a whole sequence compares with a single expectation.
#pragma once

#include <string>
#include <vector>

#include "files/splash_view.h"

namespace files_test {

class RecordingView : public files::SplashView {
 public:
  void SetCaption(const std::string& text) override { events.push_back("caption:" + text); }
  void SetPollingEnabled(bool enabled) override { events.push_back(enabled ? "timer:on" : "timer:off"); }
  void ShowMessage(const std::string& text) override { events.push_back("message:" + text); }

  std::vector<std::string> events;
};

}  // namespace files_test
