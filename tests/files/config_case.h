// Test support for the files layer: one configuration file's contents and the settings it gives.
#pragma once

#include <ostream>
#include <string>

namespace files_test {

struct ConfigCase {
  const char* Name;
  std::string Contents;
  std::string Picture;
  std::string Target;
  std::string Status;
};

inline void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.Name; }

}  // namespace files_test
