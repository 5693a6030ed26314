# bench_floor (bench/floor/floor.cpp): the program start-up is measured against, on libxcb and
# FreeType alone. Linked wholly statically, glibc included, so that it spends nothing on the
# dynamic loader: what it costs is what the first frame costs. Included from the top
# CMakeLists.txt's native bench block; without the static archives the target is left out.
pkg_check_modules(BENCH_FLOOR xcb freetype2)
set(bench_floor_archives "")
set(bench_floor_found ${BENCH_FLOOR_FOUND})
foreach(name IN LISTS BENCH_FLOOR_STATIC_LIBRARIES)
  if(name MATCHES "^(pthread|m|dl|rt|c)$")
    continue()
  endif()
  find_library(BENCH_FLOOR_ARCHIVE_${name} NAMES lib${name}.a HINTS ${BENCH_FLOOR_STATIC_LIBRARY_DIRS})
  if(BENCH_FLOOR_ARCHIVE_${name})
    list(APPEND bench_floor_archives ${BENCH_FLOOR_ARCHIVE_${name}})
  else()
    set(bench_floor_found OFF)
  endif()
endforeach()
find_library(BENCH_FLOOR_LIBC NAMES libc.a)
# Nor under the sanitizers, whose runtimes cannot be linked statically: a floor measured with them
# would be no floor anyway.
if(bench_floor_found AND BENCH_FLOOR_LIBC AND NOT LUMIVEL_SANITIZE)
  list(REMOVE_DUPLICATES bench_floor_archives)
  add_executable(bench_floor bench/floor/floor.cpp)
  target_include_directories(bench_floor PRIVATE ${BENCH_FLOOR_STATIC_INCLUDE_DIRS})
  target_compile_options(bench_floor PRIVATE ${BENCH_FLOOR_STATIC_CFLAGS_OTHER})
  target_link_options(bench_floor PRIVATE -static)
  target_link_libraries(bench_floor PRIVATE -Wl,--start-group ${bench_floor_archives} -Wl,--end-group m)
else()
  message(STATUS "bench_floor left out: it needs the static archives of libxcb, FreeType and glibc, and no sanitizer")
endif()
