# OpenGL output, preview and render scheduler. These tests grab window
# contents, so every test gets an X server of its own.
find_package(X11 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tests/support/run-with-own-xvfb.sh)
xa_add_test(station_video_rendering_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/GLSystemTest.cpp
  LIBS xa_station_video X11::X11
  LABELS display)
unset(CMAKE_CROSSCOMPILING_EMULATOR)
