# Cross build for x86_64 Windows with Debian's mingw-w64:
#   cmake -S . -B build-win-x86_64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(LUMIVEL_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)

# ctest and gtest_discover_tests run the test programs through Wine. The 64-bit loader is
# named directly because the plain `wine` wrapper starts the 32-bit one, which cannot run here.
# Wine reads WINEPREFIX and WINEDEBUG from the environment (scripts/wine.sh prepares and exports
# them); give -DCMAKE_CROSSCOMPILING_EMULATOR=... to use another loader.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64 CACHE FILEPATH "Runs the Windows programs of this build")
