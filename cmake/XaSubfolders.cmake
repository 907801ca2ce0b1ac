# xa_add_subfolders(): adds every folder below the current source folder
# that has a CMakeLists.txt, so a new tool, peer or stand-in needs no edit
# of its parent.
function(xa_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
