# cmake -DDIR=<folder> -DNS=<namespace> -P XaSoapDerivedTypes.cmake
#
# A derived class always writes its own name as xsi:type, as the servers'
# writers do and their readers expect: a `User` in a `UserList`, a
# `StringFilterProfile` held by value, a `TransformedStreamSrc` list entry.
# soapcpp2 2.8.124 writes it only where the slot's declared class differs
# (its writer of a class with a base opens the element with
# `type ? type : "<name>"`, and the member and list writers hand in ""). The
# serializers of one service run are rewritten to open with "<name>"; every
# class with a base must be met exactly once.
file(STRINGS ${DIR}/${NS}Stub.h derived REGEX "^class SOAP_CMAC [A-Za-z0-9_]+ : public ")
list(LENGTH derived expected)
file(GLOB sources ${DIR}/${NS}C.cpp ${DIR}/${NS}C_*.cpp)
set(found 0)
foreach(source IN LISTS sources)
  file(READ ${source} text)
  string(REGEX MATCHALL "type \\? type : \"[^\"]+\"" hits "${text}")
  list(LENGTH hits count)
  if(count GREATER 0)
    string(REGEX REPLACE "type \\? type : (\"[^\"]+\")" "\\1" text "${text}")
    file(WRITE ${source} "${text}")
    math(EXPR found "${found} + ${count}")
  endif()
endforeach()
if(NOT found EQUAL expected)
  message(FATAL_ERROR "${NS}: ${expected} classes with a base, ${found} writers rewritten")
endif()
