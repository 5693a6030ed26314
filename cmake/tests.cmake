# The tests: one program per layer; every *_test.cpp of a folder joins it without a CMake edit.
# Included from the top-level CMakeLists.txt when LUMIVEL_TESTS is on.
find_package(GTest REQUIRED)
include(GoogleTest)

function(lumivel_test_program layer)
  file(GLOB sources CONFIGURE_DEPENDS tests/${layer}/*.cpp)
  add_executable(${layer}_tests ${sources})
  # Tests name their own support files from the top of the tree.
  target_include_directories(${layer}_tests PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${layer}_tests PRIVATE GTest::gtest GTest::gmock GTest::gtest_main ${ARGN})
  gtest_discover_tests(${layer}_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

lumivel_test_program(os lumivel_os)
lumivel_test_program(files lumivel_files)
lumivel_test_program(platform lumivel_platform)
if(NOT WIN32)
  # The platform tests measure text in the real font, on the test X server.
  target_link_libraries(platform_tests PRIVATE PkgConfig::XLIBS)

  # Window tests drive the real program from outside, through the X server.
  pkg_check_modules(XTST REQUIRED IMPORTED_TARGET xtst)
  lumivel_test_program(window PkgConfig::XLIBS PkgConfig::XTST)
  target_compile_definitions(window_tests PRIVATE
    LUMIVEL_EXE="$<TARGET_FILE:lumivel>" DEMO_EXE="$<TARGET_FILE:demo_target>")
  add_dependencies(window_tests lumivel demo_target)
endif()

# The layers' boundaries, as the code has them: which headers each folder may include.
add_test(NAME layering COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake)
