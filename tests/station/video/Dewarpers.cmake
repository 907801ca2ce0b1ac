# The three dewarpers: the generic one opens a recording engine library of the
# tests (or the real one, or none) from the test program's folder.
add_library(RuDodiVorRecorder SHARED ${CMAKE_CURRENT_LIST_DIR}/fakes/RuDodiVorRecorder.cpp)
target_include_directories(RuDodiVorRecorder PRIVATE ${CMAKE_SOURCE_DIR})
set_target_properties(RuDodiVorRecorder PROPERTIES CXX_VISIBILITY_PRESET hidden)
set(dewarper_tests ${CMAKE_CURRENT_LIST_DIR}/DewarpersTest.cpp)
list(APPEND XA_VIDEO_CLAIMED_TESTS ${dewarper_tests})
xa_add_test(station_dewarper_tests SOURCES ${dewarper_tests} LIBS xa_station_video)
add_dependencies(station_dewarper_tests RuDodiVorRecorder RuDodiVor)
