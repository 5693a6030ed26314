# What both mingw-w64 cross builds share; included by toolchain-mingw-<arch>.cmake once it has set
# CMAKE_SYSTEM_PROCESSOR and LUMIVEL_MINGW_TRIPLE.
# The -posix variants: their libstdc++ is built on winpthreads, so std::thread, std::mutex and
# std::async exist. GCC 12's -win32 variants leave them out altogether: <mutex> there declares
# no std::mutex and <thread> no std::thread.
set(CMAKE_C_COMPILER   /usr/bin/${LUMIVEL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER /usr/bin/${LUMIVEL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  /usr/bin/${LUMIVEL_MINGW_TRIPLE}-windres)

# Headers and libraries come only from the mingw-w64 sysroot, never from the Linux host;
# build tools (programs) still come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${LUMIVEL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config would otherwise report the host's X11 and fontconfig, which cannot be linked here.
set(ENV{PKG_CONFIG_LIBDIR} /usr/${LUMIVEL_MINGW_TRIPLE}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# The runtime is linked in (libgcc, libstdc++, winpthreads), so a program needs no DLL beside
# the ones every Windows has and can be copied anywhere on its own.
set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
