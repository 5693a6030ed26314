// Tests of the directory part of a path, Linux only: '/' is the one delimiter.
#include <gtest/gtest.h>

#include "tests/os/directory_part.h"

namespace directorypart {

INSTANTIATE_TEST_SUITE_P(
    Linux, DirectoryPartTest,
    ::testing::Values(PathCase{"Plain", "/opt/app/lumivel", "/opt/app/"},
                      PathCase{"Root", "/lumivel", "/"},
                      PathCase{"NoDelimiter", "lumivel", ""},
                      PathCase{"EndsInDelimiter", "/opt/app/", "/opt/app/"},
                      PathCase{"BackslashIsAName", "/opt/a\\b", "/opt/"},
                      PathCase{"ColonIsAName", "/opt/c:d", "/opt/"}),
    CaseName);

}  // namespace directorypart
