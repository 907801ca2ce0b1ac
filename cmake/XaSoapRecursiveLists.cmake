# cmake -DDIR=<folder> -DNS=<namespace> -P XaSoapRecursiveLists.cmake
#
# A list whose entries hold such a list again (the device status tree) is
# declared before its entry type, which is still incomplete in the list's
# body. soapcpp2 2.8.124 gives the list an inline constructor that
# value-initializes the std::vector there; clang in C++20 instantiates the
# vector's constexpr constructor and destructor at that point and fails on
# the incomplete type. The constructor is defaulted instead: it does the
# same (the vector is the only member) and is defined where it is used,
# after the entry type is complete. The data and the XML read and written
# do not change. A service whose header holds such a list must have its
# constructor rewritten exactly once.
set(lists DeviceStatusInfoList)

set(stub ${DIR}/${NS}Stub.h)
file(READ ${stub} text)
set(changed FALSE)
foreach(list IN LISTS lists)
  string(FIND "${text}" "struct SOAP_CMAC ${list} {" declared)
  if(declared EQUAL -1)
    continue()
  endif()
  set(old "        ${list}() : item() { }\n")
  set(new "        ${list}() = default;\n")
  string(REGEX MATCHALL "[^\n]*${list}\\(\\) : item\\(\\) { }\n" found "${text}")
  list(LENGTH found count)
  if(NOT count EQUAL 1 OR NOT found STREQUAL old)
    message(FATAL_ERROR "${NS}: the constructor of ${list} met ${count} times in its expected form, expected once")
  endif()
  string(REPLACE "${old}" "${new}" text "${text}")
  set(changed TRUE)
endforeach()
if(changed)
  file(WRITE ${stub} "${text}")
endif()
