# How the test programs and their helpers are compiled. Test files spend most
# of their compile time on what they share: the headers of GoogleTest, Qt, the
# agent and the generated SOAP bindings, and the templates those instantiate.
# So a test program's files are compiled in batches of XA_TEST_BATCH as one
# translation unit each (1: one by one), and at -O1: the code under test keeps
# the build's optimisation, the tests' own code needs little.
set(XA_TEST_BATCH 8 CACHE STRING "Test source files compiled as one translation unit (1: each on its own)")

# _xa_reaches_x11(<file> <out>): whether <file> includes the X11 or GLX
# headers, itself or through the project's own headers. Their macros (Bool,
# Status, None, Font...) break every Qt header a later file of the batch
# includes, so such files are compiled on their own. Answers are kept per
# file for the whole configure run.
function(_xa_reaches_x11 file out)
  get_property(known GLOBAL PROPERTY "XA_X11_SCAN:${file}" SET)
  if(known)
    get_property(answer GLOBAL PROPERTY "XA_X11_SCAN:${file}")
    set(${out} ${answer} PARENT_SCOPE)
    return()
  endif()
  # Marked first, so include cycles end here.
  set_property(GLOBAL PROPERTY "XA_X11_SCAN:${file}" FALSE)
  set(answer FALSE)
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  if(includes MATCHES "#[ \t]*include[ \t]*<(X11/|GL/glx)")
    set(answer TRUE)
  else()
    get_filename_component(dir ${file} DIRECTORY)
    foreach(line IN LISTS includes)
      if(NOT line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
        continue()
      endif()
      set(name ${CMAKE_MATCH_1})
      foreach(base ${dir} ${CMAKE_SOURCE_DIR})
        if(EXISTS ${base}/${name} AND NOT IS_DIRECTORY ${base}/${name})
          get_filename_component(header ${base}/${name} ABSOLUTE)
          _xa_reaches_x11(${header} reaches)
          if(reaches)
            set(answer TRUE)
          endif()
          break()
        endif()
      endforeach()
      if(answer)
        break()
      endif()
    endforeach()
  endif()
  set_property(GLOBAL PROPERTY "XA_X11_SCAN:${file}" ${answer})
  set(${out} ${answer} PARENT_SCOPE)
endfunction()

# xa_test_build_settings(<target>): the settings above for one target.
# Generated sources (the SOAP service skeletons) are compiled on their own:
# their file-local helpers share names.
function(xa_test_build_settings target)
  if(XA_TEST_BATCH GREATER 1)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${XA_TEST_BATCH})
    # Included into a batch, a test file looks like a header to gcc, which
    # then warns of every fixture its TEST classes derive from in an
    # anonymous namespace; in a file compiled on its own that is sound.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
      if(NOT path MATCHES "\\.(cpp|cc|cxx)$")
        continue()
      endif()
      get_source_file_property(generated ${path} TARGET_DIRECTORY ${target} GENERATED)
      set(alone ${generated})
      if(NOT alone AND EXISTS ${path})
        _xa_reaches_x11(${path} alone)
      endif()
      if(alone)
        set_source_files_properties(${path} TARGET_DIRECTORY ${target}
          PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endif()
  target_compile_options(${target} PRIVATE -O1)
endfunction()

# xa_test_build_settings_below(<folder> [EXCEPT <targets...>]): the settings
# for every compiled target made in <folder> and the folders below it: the
# test programs, the fuzz replays, and the peers, fakes and support libraries
# only the tests use. EXCEPT names targets that keep the build's settings.
function(xa_test_build_settings_below folder)
  cmake_parse_arguments(B "" "" "EXCEPT" ${ARGN})
  set(folders ${folder})
  while(folders)
    list(POP_FRONT folders current)
    get_property(children DIRECTORY ${current} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${children})
    get_property(targets DIRECTORY ${current} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
         AND NOT target IN_LIST B_EXCEPT)
        xa_test_build_settings(${target})
      endif()
    endforeach()
  endwhile()
endfunction()
