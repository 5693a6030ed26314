# The window tests against the Windows build, under Wine. Included when LUMIVEL_TESTS is on.
#  - In a Windows build: the tool that plays the target, holds files and reads message boxes.
#  - In the native build, given -DLUMIVEL_WINDOWS_BUILD=<a built Windows tree>: every window test
#    a second time, named "wine.<test>", driving that tree's lumivel.exe under Wine. The Wine
#    prefix comes from the environment ctest runs in (WINEPREFIX, WINELOADER).
if(WIN32)
  # A GUI program, as the demo is: played as the target, a console program would have Wine open a
  # console window for it, over the splash. Started from a shell, it still writes to that shell.
  add_executable(window_test_tool WIN32 tests/window_tool/window_test_tool.cpp)
elseif(LUMIVEL_WINDOWS_BUILD)
  gtest_discover_tests(window_tests
    TEST_PREFIX "wine."
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 180 LABELS wine ENVIRONMENT "LUMIVEL_WINDOWS_BUILD=${LUMIVEL_WINDOWS_BUILD}")
endif()
