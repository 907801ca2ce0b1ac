# cmake -DDIR=<folder> -DNS=<namespace> -P XaSoapTopLevel.cmake
#
# Two functions of each service run, rewritten to the behaviour the callers
# rely on:
#  - soap_getindependent (the elements after a SOAP 1.1 response): an element
#    that the binding does not know ends the read with SOAP_TAG_MISMATCH (the
#    response read so far stays filled). soapcpp2 2.8.124 skips it unless the
#    context reads strictly.
#  - soap_putelement: a type id without an entry (a list, an unknown id)
#    writes nothing and returns 0. soapcpp2 2.8.124 writes an empty element.
# Each rewrite must be met exactly once.
set(getindependent_old "if ((soap->error && soap->error != SOAP_TAG_MISMATCH) || soap_ignore_element(soap))")
set(getindependent_new "if (soap->error)")
set(putelement_old "return soap_element_empty(soap, tag, 0, NULL); /* unknown type to serialize */")
set(putelement_new "return SOAP_OK; /* an id without an entry writes nothing */")

file(GLOB sources ${DIR}/${NS}C.cpp ${DIR}/${NS}C_*.cpp)
foreach(rewrite getindependent putelement)
  set(found_${rewrite} 0)
endforeach()
foreach(source IN LISTS sources)
  file(READ ${source} text)
  set(changed FALSE)
  foreach(rewrite getindependent putelement)
    string(FIND "${text}" "${${rewrite}_old}" at)
    if(at GREATER -1)
      string(REPLACE "${${rewrite}_old}" "${${rewrite}_new}" text "${text}")
      math(EXPR found_${rewrite} "${found_${rewrite}} + 1")
      set(changed TRUE)
    endif()
  endforeach()
  if(changed)
    file(WRITE ${source} "${text}")
  endif()
endforeach()
foreach(rewrite getindependent putelement)
  if(NOT found_${rewrite} EQUAL 1)
    message(FATAL_ERROR "${NS}: ${rewrite} met ${found_${rewrite}} times, expected once")
  endif()
endforeach()
