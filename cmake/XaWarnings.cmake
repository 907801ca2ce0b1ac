# Warnings for the project's own code. Generated sources do not use this.
function(xa_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(DEFINED ENV{CI} OR XA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
