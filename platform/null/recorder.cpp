// Null backend only. The journal and the setup, kept for the process.
#include "platform/null/recorder.h"

namespace platform::null {

std::vector<std::string>& Journal() {
  static std::vector<std::string> journal;
  return journal;
}

Setup& Configuration() {
  static Setup setup;
  return setup;
}

void Reset() {
  Journal().clear();
  Configuration() = Setup{};
}

void Record(const std::string& line) {
  Journal().push_back(line);
  if (Configuration().Watch) Configuration().Watch(line);
}

}  // namespace platform::null
