# The tests: one program per layer; every *_test.cpp of a folder joins it without a CMake edit.
# Included from the top-level CMakeLists.txt when LUMIVEL_TESTS is on.
# A test that only one system can run is named for it, *_<system>_test.cpp (*_linux_test.cpp,
# *_win32_test.cpp): the other systems' tests are left out of the build.
if(WIN32)
  # Cross-built: GoogleTest from the sources Debian installs, compiled by the same mingw-w64.
  # Its Windows port uses Windows threads; winpthreads would only add a second kind.
  set(gtest_disable_pthreads ON CACHE BOOL "GoogleTest on Windows threads")
  set(INSTALL_GTEST OFF CACHE BOOL "Nothing of GoogleTest is installed")
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(library gtest gmock gtest_main)
    if(NOT TARGET GTest::${library})
      add_library(GTest::${library} ALIAS ${library})
    endif()
  endforeach()
  # Listing the tests means running the program under Wine: at test time, not in the build.
  set(LUMIVEL_DISCOVERY DISCOVERY_MODE PRE_TEST)
else()
  find_package(GTest REQUIRED)
  set(LUMIVEL_DISCOVERY)
endif()
include(GoogleTest)
set(LUMIVEL_OTHER_SYSTEMS ${LUMIVEL_SYSTEMS})
list(REMOVE_ITEM LUMIVEL_OTHER_SYSTEMS ${LUMIVEL_OS})

function(lumivel_test_program layer)
  file(GLOB sources CONFIGURE_DEPENDS tests/${layer}/*.cpp)
  foreach(system IN LISTS LUMIVEL_OTHER_SYSTEMS)
    list(FILTER sources EXCLUDE REGEX "_${system}_test\\.cpp$")
  endforeach()
  add_executable(${layer}_tests ${sources})
  # Tests name their own support files from the top of the tree.
  target_include_directories(${layer}_tests PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${layer}_tests PRIVATE GTest::gtest GTest::gmock GTest::gtest_main ${ARGN})
  gtest_discover_tests(${layer}_tests DISCOVERY_TIMEOUT 60 ${LUMIVEL_DISCOVERY} PROPERTIES TIMEOUT 120)
endfunction()

# The unit tests, one program per layer below the splash, each with the shared test support:
# its portable files and this system's (*_<system>.cpp).
file(GLOB LUMIVEL_TEST_SUPPORT CONFIGURE_DEPENDS tests/support/*.cpp)
foreach(system IN LISTS LUMIVEL_OTHER_SYSTEMS)
  list(FILTER LUMIVEL_TEST_SUPPORT EXCLUDE REGEX "_${system}\\.cpp$")
endforeach()
function(lumivel_unit_test_program layer)
  lumivel_test_program(${layer} ${ARGN})
  target_sources(${layer}_tests PRIVATE ${LUMIVEL_TEST_SUPPORT})
  if(WIN32)
    # The support counts open handles in the system's handle table.
    target_link_libraries(${layer}_tests PRIVATE ntdll)
  endif()
endfunction()

lumivel_unit_test_program(os lumivel_os)
lumivel_unit_test_program(files lumivel_files)
lumivel_unit_test_program(platform lumivel_platform)
# The start-up sequence over the null window system: no display needed, on either system. The
# program exists once its first test does.
file(GLOB LUMIVEL_STARTUP_TESTS CONFIGURE_DEPENDS tests/startup/*.cpp)
if(LUMIVEL_STARTUP_TESTS)
  lumivel_unit_test_program(startup lumivel_splash_null)
  # The program's own entry, over the null window system.
  target_sources(startup_tests PRIVATE ${CMAKE_SOURCE_DIR}/main/lumivel_main.cpp)
endif()
if(NOT WIN32)
  # The platform tests measure text in the real font, on the test X server.
  target_link_libraries(platform_tests PRIVATE PkgConfig::XLIBS)

  # Window tests drive the real program from outside, through the X server.
  pkg_check_modules(XTST REQUIRED IMPORTED_TARGET xtst)
  lumivel_test_program(window PkgConfig::XLIBS PkgConfig::XTST)
  # A target's window for the tests of what the splash does when its program shows one.
  add_executable(window_opener tests/window_tool/window_opener_linux.cpp)
  target_link_libraries(window_opener PRIVATE PkgConfig::XLIBS)
  target_compile_definitions(window_tests PRIVATE
    LUMIVEL_EXE="$<TARGET_FILE:lumivel>" DEMO_EXE="$<TARGET_FILE:demo_target>"
    WINDOW_OPENER="$<TARGET_FILE:window_opener>")
  add_dependencies(window_tests lumivel demo_target window_opener)
endif()

# The layers' boundaries, as the code has them: which headers each folder may include.
# It reads the systems and backends from cmake/systems.cmake, as the build does.
add_test(NAME layering COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake)
