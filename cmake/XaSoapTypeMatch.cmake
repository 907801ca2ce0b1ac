# cmake -DDIR=<folder> -DNS=<namespace> -P XaSoapTypeMatch.cmake
#
# soapcpp2 writes the allocators of polymorphic classes to compare an
# xsi:type text with each derived class through soap_match_tag, which also
# compares the namespace a prefix stands for; the schema types are in no
# namespace, so "np:Stop" would read as the base class. The allocators call
# xasoap::MatchXsiTypeName instead (agent/soap/SoapTypeMatch.h), which looks
# at the name after the prefix; a file so changed includes its declaration.
# Nothing else of the generated code changes.
file(GLOB sources ${DIR}/${NS}C*.cpp)
set(pattern "soap_match_tag(soap, type, \"")
foreach(source IN LISTS sources)
  file(READ ${source} text)
  string(FIND "${text}" "${pattern}" found)
  if(found EQUAL -1)
    continue()
  endif()
  string(REPLACE "${pattern}" "xasoap::MatchXsiTypeName(soap, type, \"" text "${text}")
  file(WRITE ${source} "#include \"agent/soap/SoapTypeMatch.h\"\n${text}")
endforeach()
