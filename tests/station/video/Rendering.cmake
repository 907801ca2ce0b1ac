# OpenGL output, preview and render scheduler. These tests grab window
# contents, so every test gets an X server of its own.
find_package(X11 REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Gui)
set(rendering_tests
  ${CMAKE_CURRENT_LIST_DIR}/GLSystemTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/XaPreviewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenderTimerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/XaPreviewTVOutTest.cpp)
list(APPEND XA_VIDEO_CLAIMED_TESTS ${rendering_tests})
xa_add_test(station_video_rendering_tests XVFB
  SOURCES
    ${rendering_tests}
    ${CMAKE_CURRENT_LIST_DIR}/PreviewFakes.cpp
    ${CMAKE_SOURCE_DIR}/tests/renderer/FakeRenderSystem.cpp
  LIBS xa_station_video xa_renderer_core Qt6::Gui X11::X11
  LABELS display)
