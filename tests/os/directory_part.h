// Tests of the directory part of a path, portable: the table's shape. Each system's delimiters
// are listed in path_<system>_test.cpp; path_test.cpp runs them.
#pragma once

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace directorypart {

struct PathCase {
  const char* Name;
  std::string Path;
  std::string Directory;
};

inline void PrintTo(const PathCase& c, std::ostream* os) { *os << c.Name; }

inline std::string CaseName(const ::testing::TestParamInfo<PathCase>& p) { return p.param.Name; }

class DirectoryPartTest : public ::testing::TestWithParam<PathCase> {};

}  // namespace directorypart
