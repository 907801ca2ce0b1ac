# Fuzz targets.
#
# A fuzz target is one source file that defines LLVMFuzzerTestOneInput. It is
# always built as a replay program (tests/support/FuzzReplayMain.cpp) that runs
# the target over every file of its seed corpus; the test suite runs that replay
# as a quick smoke test (label "fuzz").
#
# With -DXA_FUZZ=ON (clang only) the whole tree is instrumented with
# address/undefined sanitizers (cmake/XaSanitize.cmake) and coverage, and a libFuzzer binary
# <name>_fuzzer is built besides the replay:
#   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DXA_FUZZ=ON
#   cmake --build build-fuzz --target <name>_fuzzer
#   build-fuzz/bin/<name>_fuzzer tests/fuzz/corpus/<name> -max_total_time=60
if(XA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "XA_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# xa_add_fuzz_target(<name> SOURCE <file> CORPUS <folder> [LIBS <libs...>])
function(xa_add_fuzz_target name)
  cmake_parse_arguments(F "" "SOURCE;CORPUS" "LIBS" ${ARGN})
  add_executable(${name}_replay ${F_SOURCE} ${CMAKE_SOURCE_DIR}/tests/support/FuzzReplayMain.cpp)
  target_link_libraries(${name}_replay PRIVATE ${F_LIBS})
  if(XA_BUILD_TESTS)
    add_test(NAME fuzz_smoke.${name} COMMAND ${name}_replay ${F_CORPUS})
    set_tests_properties(fuzz_smoke.${name} PROPERTIES LABELS fuzz TIMEOUT 120)
  endif()
  if(XA_FUZZ)
    add_executable(${name}_fuzzer ${F_SOURCE})
    target_link_libraries(${name}_fuzzer PRIVATE ${F_LIBS})
    target_link_options(${name}_fuzzer PRIVATE -fsanitize=fuzzer)
  endif()
endfunction()
