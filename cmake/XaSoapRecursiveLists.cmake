# cmake -DDIR=<folder> -DNS=<namespace> -P XaSoapRecursiveLists.cmake
#
# A list whose entries hold such a list again (the device status tree) is
# declared before its entry type, which is still incomplete in the list's
# body. soapcpp2 2.8.124 gives the list an inline constructor that
# value-initializes the std::vector there; clang in C++20 instantiates the
# vector's constexpr constructor and destructor at that point and fails on
# the incomplete type. The constructor is defaulted instead: it does the
# same (the vector is the list's only member) and is defined where it is
# used, after the entry type is complete. The data and the XML read and
# written do not change. Every such list of the header is found here; one
# whose constructor is not in that one-member form fails the build.
set(stub ${DIR}/${NS}Stub.h)
file(READ ${stub} text)
string(REGEX MATCHALL "std::vector<struct [A-Za-z0-9_]+> " members "${text}")
list(REMOVE_DUPLICATES members)
set(holders)
foreach(member IN LISTS members)
  string(REGEX REPLACE "std::vector<struct ([A-Za-z0-9_]+)> " "\\1" entry "${member}")
  string(FIND "${text}" "SOAP_CMAC ${entry} {" defined)
  string(FIND "${text}" "${member}" used)
  if(defined EQUAL -1 OR used LESS defined)
    # Declared later than its first use as an entry: find the holder.
    string(SUBSTRING "${text}" 0 ${used} before)
    string(FIND "${before}" "SOAP_CMAC " at REVERSE)
    string(SUBSTRING "${before}" ${at} -1 head)
    string(REGEX MATCH "^SOAP_CMAC ([A-Za-z0-9_]+) {" head "${head}")
    if(NOT head)
      message(FATAL_ERROR "${NS}: no holder found for the list of ${entry}")
    endif()
    list(APPEND holders ${CMAKE_MATCH_1})
  endif()
endforeach()
foreach(holder IN LISTS holders)
  set(old "        ${holder}() : item() { }\n")
  string(REGEX MATCHALL "[^\n]*${holder}\\(\\) :[^\n]*\n" found "${text}")
  list(LENGTH found count)
  if(NOT count EQUAL 1 OR NOT found STREQUAL old)
    message(FATAL_ERROR "${NS}: the constructor of ${holder} is not the expected one-member form")
  endif()
  string(REPLACE "${old}" "        ${holder}() = default;\n" text "${text}")
endforeach()
if(holders)
  file(WRITE ${stub} "${text}")
endif()
