// Test support for the files layer: one configuration file's contents and the settings it gives.
#pragma once

#include <ostream>
#include <string>

namespace files_test {

struct ConfigCase {
  const char* name;
  std::string contents;
  std::string picture;
  std::string target;
  std::string status;
};

inline void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

}  // namespace files_test
