# Cross build for i686 Windows with Debian's mingw-w64:
#   cmake -S . -B build-win-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(LUMIVEL_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)

# No emulator: a 32-bit Windows program needs 32-bit Wine (/usr/lib/wine/wine), which these
# machines cannot run. Where it can, give -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/lib/wine/wine;
# without one, ctest would try to run the .exe files directly.
