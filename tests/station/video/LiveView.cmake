# The live view end to end against the fake XASP server. The preview binds
# to a real window, so every test gets an X server of its own.
find_package(X11 REQUIRED)
set(liveview_tests ${CMAKE_CURRENT_LIST_DIR}/LiveViewTest.cpp)
list(APPEND XA_VIDEO_CLAIMED_TESTS ${liveview_tests})
xa_add_test(station_liveview_tests XVFB
  SOURCES ${liveview_tests} ${CMAKE_CURRENT_LIST_DIR}/PreviewFakes.cpp
  LIBS xa_station_video xa_fake_xasp X11::X11
  LABELS display)
