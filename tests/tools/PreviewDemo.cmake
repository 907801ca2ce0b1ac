# The preview demo, run as a person would, with a screenshot of its window.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tests/support/run-with-own-xvfb.sh)
xa_add_test(preview_demo_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/PreviewDemoTest.cpp LABELS display)
unset(CMAKE_CROSSCOMPILING_EMULATOR)
target_compile_definitions(preview_demo_tests PRIVATE XA_PREVIEW_DEMO="$<TARGET_FILE:preview_demo>")
add_dependencies(preview_demo_tests preview_demo)
