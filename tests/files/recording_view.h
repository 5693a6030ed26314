// Test support for the files layer: a SplashView that only records what it is told, in order.
// Each event is one text, so a whole sequence compares with a single expectation.
#pragma once

#include <string>
#include <vector>

#include "files/splash_view.h"

namespace files_test {

class RecordingView : public files::SplashView {
 public:
  void SetCaption(const std::string& text) override { Events.push_back("caption:" + text); }
  void SetPollingEnabled(bool enabled) override { Events.push_back(enabled ? "polling:on" : "polling:off"); }
  void ShowMessage(const std::string& text) override { Events.push_back("message:" + text); }

  std::vector<std::string> Events;
};

}  // namespace files_test
