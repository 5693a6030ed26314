// Tests of the directory part of a path, Windows only: the backslash and the drive colon are the
// delimiters, the slash is not.
#include <gtest/gtest.h>

#include "tests/os/directory_part.h"

namespace directorypart {

INSTANTIATE_TEST_SUITE_P(
    Windows, DirectoryPartTest,
    ::testing::Values(PathCase{"Plain", "C:\\Apps\\MyApp\\lumivel.exe", "C:\\Apps\\MyApp\\"},
                      PathCase{"DriveRoot", "C:\\lumivel.exe", "C:\\"},
                      PathCase{"EndsInDelimiter", "C:\\App\\", "C:\\App\\"},
                      PathCase{"DriveColonOnly", "C:lumivel.exe", "C:"},
                      PathCase{"NoDelimiter", "lumivel.exe", ""},
                      PathCase{"SlashIsNoDelimiter", "C:\\Apps/MyApp", "C:\\"},
                      PathCase{"Unc", "\\\\server\\share\\lumivel.exe", "\\\\server\\share\\"}),
    CaseName);

}  // namespace directorypart
