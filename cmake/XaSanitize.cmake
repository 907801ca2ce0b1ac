# Sanitizer builds.
#
# -DXA_SANITIZE=ON builds the whole tree with AddressSanitizer (LeakSanitizer
# included) and UndefinedBehaviorSanitizer; any undefined behaviour ends the
# process, so a test that meets one fails. Use a build folder of its own:
#   cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" \
#     -DXA_SANITIZE=ON
# (-O1 builds faster than -O3 and keeps the reports readable; -g1
# gives the reports their lines.)
# Every test runs through tools/sanitizer-env.sh, which sets the sanitizer
# options, among them the leak suppressions of tools/lsan.supp (outside
# libraries only), and preloads xa_sanitizer_unload; the programs a test
# starts inherit them.
# XA_FUZZ (cmake/XaFuzz.cmake) turns this on as well.
option(XA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(XA_FUZZ)
  set(XA_SANITIZE ON)
endif()

if(XA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer -g1)
  add_link_options(-fsanitize=address,undefined)
  # Keeps what a system library held when it was unloaded reachable for
  # LeakSanitizer (tools/sanitizer-unload.c); the launcher preloads it. Built
  # without the sanitizers, so programs without them can load it too.
  add_library(xa_sanitizer_unload SHARED ${CMAKE_SOURCE_DIR}/tools/sanitizer-unload.c)
  set_target_properties(xa_sanitizer_unload PROPERTIES COMPILE_OPTIONS "" LINK_OPTIONS "")
  # The launcher of every test program (add_test, gtest_discover_tests);
  # tests that set a launcher of their own put XA_TEST_LAUNCHER before it.
  set(XA_TEST_LAUNCHER ${CMAKE_SOURCE_DIR}/tools/sanitizer-env.sh
      --preload ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/libxa_sanitizer_unload.so)
else()
  set(XA_TEST_LAUNCHER "")
endif()
# Tests that start a sanitized program hundreds of times (every start maps
# the shadow memory, every exit runs the leak check) multiply their time
# limit by this.
if(XA_SANITIZE)
  set(XA_SANITIZE_TIMEOUT_FACTOR 3)
else()
  set(XA_SANITIZE_TIMEOUT_FACTOR 1)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${XA_TEST_LAUNCHER})

# xa_no_undefined(<shared library>): every symbol of the library must resolve at
# link time. Not with clang's sanitizers: their runtime is linked into the
# program only, and the library finds it there when loaded.
function(xa_no_undefined target)
  if(NOT (XA_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()
