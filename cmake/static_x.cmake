# LUMIVEL_STATIC_X: the X libraries and everything under them, static. Included from the top
# CMakeLists.txt once pkg-config has found XLIBS and Threads. The program then needs only glibc
# and an X server, and starts sooner, since the loader has two dozen fewer libraries to map and
# relocate. The archives come with the -dev packages; without one of them the option is off.
# Each archive that may be linked in, with its licence as Debian's copyright file of its -dev
# package gives it (docs/copyright lists the same). None is under the LGPL or GPL: a program with
# such an archive in it could not be shipped under Lumivel's licence. An archive not named here
# stops the configuration until its licence has been read.
set(LUMIVEL_ARCHIVE_LICENCES
  X11 "X11 (libx11-dev)" X11-xcb "X11 (libx11-xcb-dev)" xcb "X11 (libxcb1-dev)" xcb-randr "X11 (libxcb-randr0-dev)" xcb-render "X11 (libxcb-render0-dev)" Xau "X11 (libxau-dev)" Xdmcp "X11 (libxdmcp-dev)"
  Xext "X11 (libxext-dev)" XRes "X11 (libxres-dev)" Xrender "X11 (libxrender-dev)" Xrandr "X11 (libxrandr-dev)" Xft "X11 (libxft-dev)"
  fontconfig "HPND (libfontconfig-dev)" freetype "FTL, chosen of FTL or GPL-2+ (libfreetype-dev)"
  png16 "libpng (libpng-dev)" z "Zlib (zlib1g-dev)" expat "MIT (libexpat1-dev)"
  brotlicommon "MIT (libbrotli-dev)" brotlidec "MIT (libbrotli-dev)")
set(LUMIVEL_X_ARCHIVES "")
set(x_archives_found ON)
foreach(name IN LISTS XLIBS_STATIC_LIBRARIES)
  # Parts of glibc stay shared.
  if(name MATCHES "^(pthread|m|dl|rt|c)$")
    continue()
  endif()
  list(FIND LUMIVEL_ARCHIVE_LICENCES ${name} known)
  if(known EQUAL -1)
    message(FATAL_ERROR "The X libraries now pull in lib${name}.a, whose licence cmake/static_x.cmake does not "
                        "name: read /usr/share/doc/<its -dev package>/copyright, and add it there and to "
                        "docs/copyright only if it is neither LGPL nor GPL")
  endif()
  find_library(LUMIVEL_ARCHIVE_${name} NAMES lib${name}.a HINTS ${XLIBS_STATIC_LIBRARY_DIRS})
  if(LUMIVEL_ARCHIVE_${name})
    list(APPEND LUMIVEL_X_ARCHIVES ${LUMIVEL_ARCHIVE_${name}})
  else()
    set(x_archives_found OFF)
  endif()
endforeach()
list(REMOVE_DUPLICATES LUMIVEL_X_ARCHIVES)
# Not under the sanitizers: linked in, fontconfig's own allocations still in flight at exit
# are reported as our leaks.
set(static_x_default ${x_archives_found})
if(LUMIVEL_SANITIZE)
  set(static_x_default OFF)
endif()
option(LUMIVEL_STATIC_X "Link the X libraries, fontconfig, FreeType and the C++ runtime statically"
       ${static_x_default})
if(LUMIVEL_STATIC_X AND NOT x_archives_found)
  message(FATAL_ERROR "LUMIVEL_STATIC_X needs the static archives of: ${XLIBS_STATIC_LIBRARIES}")
endif()

# Links a target to the X libraries: their archives when LUMIVEL_STATIC_X is on, else the shared
# libraries.
function(lumivel_link_x target)
  if(LUMIVEL_STATIC_X)
    target_include_directories(${target} PRIVATE ${XLIBS_INCLUDE_DIRS})
    target_compile_options(${target} PRIVATE ${XLIBS_CFLAGS_OTHER})
    # One group, so the archives' order among themselves does not matter.
    target_link_libraries(${target} PRIVATE -Wl,--start-group ${LUMIVEL_X_ARCHIVES} -Wl,--end-group
                          Threads::Threads m)
  else()
    target_link_libraries(${target} PRIVATE PkgConfig::XLIBS Threads::Threads)
  endif()
endfunction()

# A program that ships: with LUMIVEL_STATIC_X also the C++ runtime linked in, so it runs
# wherever the X archives' program does.
function(lumivel_static_runtime target)
  if(LUMIVEL_STATIC_X)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
