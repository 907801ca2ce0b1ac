# gSOAP bindings generated at build time from the schema headers in
# agent/soap. Nothing soapcpp2 writes is kept in the source tree.
#
# The generated sources are compiled without optimisation and without the
# project's warning flags: they are large, machine-written and only move
# bytes, and CI builds them on two cores.

include_guard(GLOBAL)

set(XA_SOAP_NAMESPACE "urn:XavoVorun" CACHE STRING
  "Namespace URI of the \"np\" prefix that the management, recording and basic recording services share")

find_package(PkgConfig REQUIRED)
pkg_check_modules(GSOAPXX REQUIRED IMPORTED_TARGET GLOBAL gsoap++)
find_program(XA_SOAPCPP2 soapcpp2 REQUIRED)
execute_process(COMMAND ${XA_SOAPCPP2} -V OUTPUT_VARIABLE xa_soapcpp2_version ERROR_VARIABLE xa_soapcpp2_version
  OUTPUT_STRIP_TRAILING_WHITESPACE)
string(STRIP "${xa_soapcpp2_version}" xa_soapcpp2_version)
if(NOT xa_soapcpp2_version STREQUAL "2.8.124")
  message(FATAL_ERROR "soapcpp2 2.8.124 is needed (Debian 12's gsoap), found '${xa_soapcpp2_version}'")
endif()
set(XA_SOAP_IMPORT_DIR /usr/share/gsoap/import CACHE INTERNAL "")

# The static runtime that goes into libXaAgent.so (see xa_soap_runtime).
pkg_get_variable(xa_gsoap_libdir gsoap++ libdir)
set(XA_SOAP_STATIC_RUNTIME "${xa_gsoap_libdir}/libgsoap++.a" CACHE FILEPATH
  "Debian's static gSOAP runtime, copied into the agent library")
if(NOT EXISTS "${XA_SOAP_STATIC_RUNTIME}")
  message(FATAL_ERROR "the static gSOAP runtime ${XA_SOAP_STATIC_RUNTIME} is missing (package libgsoap-dev)")
endif()

# Schema headers with the namespace URI filled in; every soapcpp2 run reads
# them from here.
set(XA_SOAP_SCHEMA_DIR ${CMAKE_BINARY_DIR}/agent/soap/schema CACHE INTERNAL "")
set(XA_SOAP_GENERATED_DIR ${CMAKE_BINARY_DIR}/agent/soap/generated CACHE INTERNAL "")

# xa_soap_schemas(<headers...>): copies the headers into the schema folder.
function(xa_soap_schemas)
  foreach(header IN LISTS ARGN)
    get_filename_component(name ${header} NAME)
    configure_file(${header} ${XA_SOAP_SCHEMA_DIR}/${name} @ONLY)
    set_property(GLOBAL APPEND PROPERTY XA_SOAP_SCHEMA_FILES ${XA_SOAP_SCHEMA_DIR}/${name})
  endforeach()
endfunction()

# Flags every generated source gets: no optimisation, no warnings.
function(xa_soap_generated_flags)
  set_source_files_properties(${ARGN} PROPERTIES GENERATED TRUE COMPILE_OPTIONS "-O0;-g0;-w")
endfunction()

# xa_soap_env(<out-var>): the envelope binding (global namespace).
function(xa_soap_env out)
  set(dir ${XA_SOAP_GENERATED_DIR}/client)
  set(outputs ${dir}/envC.cpp ${dir}/envH.h ${dir}/envStub.h)
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${XA_SOAPCPP2} -C -L -x -w -penv -d${dir} -I${XA_SOAP_SCHEMA_DIR} -I${XA_SOAP_IMPORT_DIR}
            ${XA_SOAP_SCHEMA_DIR}/env.h > ${dir}/env.log 2>&1
    DEPENDS ${XA_SOAP_SCHEMA_DIR}/env.h
    COMMENT "soapcpp2: envelope binding" VERBATIM)
  xa_soap_generated_flags(${dir}/envC.cpp)
  set(${out} ${dir}/envC.cpp PARENT_SCOPE)
endfunction()

# Serializers per generated file (soapcpp2 -f): a large schema comes out as
# several translation units, which build in parallel and each need less
# memory.
set(XA_SOAP_SPLIT 120 CACHE STRING "Types per generated serializer file")

# Every class with a base writes its own xsi:type (see the script).
set(XA_SOAP_DERIVED_TYPES ${CMAKE_CURRENT_LIST_DIR}/XaSoapDerivedTypes.cmake CACHE INTERNAL "")
# The allocators take an xsi:type behind any prefix (see the script).
set(XA_SOAP_TYPE_MATCH_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/XaSoapTypeMatch.cmake CACHE INTERNAL "")
# The independent-element reader and the registry writer (see the script).
set(XA_SOAP_TOP_LEVEL ${CMAKE_CURRENT_LIST_DIR}/XaSoapTopLevel.cmake CACHE INTERNAL "")
# The constructors of lists declared before their entry type (see the script).
set(XA_SOAP_RECURSIVE_LISTS ${CMAKE_CURRENT_LIST_DIR}/XaSoapRecursiveLists.cmake CACHE INTERNAL "")

# xa_soap_client(<out-var> <namespace> <header>): serializers and call stubs
# of one service in its own C++ namespace. soapcpp2 runs once at configure
# time into a scratch folder, only to learn how many files the split gives
# (CMake must know every output); the build runs it for real.
function(xa_soap_client out ns header)
  set(dir ${XA_SOAP_GENERATED_DIR}/client)
  set(probe ${CMAKE_BINARY_DIR}/agent/soap/probe/${ns})
  set(arguments -C -L -x -w -f${XA_SOAP_SPLIT} -q${ns} -p${ns} -I${XA_SOAP_SCHEMA_DIR} -I${XA_SOAP_IMPORT_DIR})
  file(REMOVE_RECURSE ${probe})
  file(MAKE_DIRECTORY ${probe})
  execute_process(COMMAND ${XA_SOAPCPP2} ${arguments} -d${probe} ${XA_SOAP_SCHEMA_DIR}/${header}
    RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(failed)
    message(FATAL_ERROR "soapcpp2 failed on ${header}:\n${log}")
  endif()
  file(GLOB parts RELATIVE ${probe} ${probe}/${ns}C*.cpp)
  list(REMOVE_ITEM parts ${ns}Client.cpp)
  file(REMOVE_RECURSE ${probe})
  list(TRANSFORM parts PREPEND ${dir}/)
  set(sources ${parts} ${dir}/${ns}Client.cpp)

  get_property(schemas GLOBAL PROPERTY XA_SOAP_SCHEMA_FILES)
  add_custom_command(OUTPUT ${sources} ${dir}/${ns}H.h ${dir}/${ns}Stub.h
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${XA_SOAPCPP2} ${arguments} -d${dir} ${XA_SOAP_SCHEMA_DIR}/${header} > ${dir}/${ns}.log 2>&1
    COMMAND ${CMAKE_COMMAND} -DDIR=${dir} -DNS=${ns} -P ${XA_SOAP_DERIVED_TYPES}
    COMMAND ${CMAKE_COMMAND} -DDIR=${dir} -DNS=${ns} -P ${XA_SOAP_TYPE_MATCH_SCRIPT}
    COMMAND ${CMAKE_COMMAND} -DDIR=${dir} -DNS=${ns} -P ${XA_SOAP_TOP_LEVEL}
    COMMAND ${CMAKE_COMMAND} -DDIR=${dir} -DNS=${ns} -P ${XA_SOAP_RECURSIVE_LISTS}
    DEPENDS ${schemas} ${XA_SOAP_DERIVED_TYPES} ${XA_SOAP_TYPE_MATCH_SCRIPT} ${XA_SOAP_TOP_LEVEL}
            ${XA_SOAP_RECURSIVE_LISTS}
    COMMENT "soapcpp2: ${ns} client" VERBATIM)
  xa_soap_generated_flags(${sources})
  set_source_files_properties(${sources} PROPERTIES COMPILE_DEFINITIONS WITH_NOGLOBAL)
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# xa_soap_service(<out-var> <namespace> <header>): the service class of one
# service (soapcpp2 -S -j) for fake servers in the tests. It uses the
# serializers of the client run, which are the same code; only the service
# class is compiled from this run; its serializer files are left unused.
function(xa_soap_service out ns header)
  set(dir ${XA_SOAP_GENERATED_DIR}/server)
  set(class ${ns}${ns}Service)
  get_property(schemas GLOBAL PROPERTY XA_SOAP_SCHEMA_FILES)
  add_custom_command(OUTPUT ${dir}/${class}.cpp ${dir}/${class}.h
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${XA_SOAPCPP2} -S -j -L -x -w -q${ns} -p${ns} -d${dir} -I${XA_SOAP_SCHEMA_DIR} -I${XA_SOAP_IMPORT_DIR}
            ${XA_SOAP_SCHEMA_DIR}/${header} > ${dir}/${ns}.log 2>&1
    COMMAND ${CMAKE_COMMAND} -DDIR=${dir} -DNS=${ns} -P ${XA_SOAP_RECURSIVE_LISTS}
    DEPENDS ${schemas} ${XA_SOAP_RECURSIVE_LISTS}
    COMMENT "soapcpp2: ${ns} service" VERBATIM)
  xa_soap_generated_flags(${dir}/${class}.cpp)
  set_source_files_properties(${dir}/${class}.cpp PROPERTIES COMPILE_DEFINITIONS WITH_NOGLOBAL)
  set(${out} ${dir}/${class}.cpp PARENT_SCOPE)
endfunction()

# xa_soap_all(<out-var> client|service): the sources of that kind for every
# service of XA_SOAP_SERVICES.
function(xa_soap_all out kind)
  set(all)
  foreach(service IN LISTS XA_SOAP_SERVICES)
    separate_arguments(service)
    cmake_language(CALL xa_soap_${kind} sources ${service})
    list(APPEND all ${sources})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# xa_soap_runtime(<out-var>): the objects of Debian's static gSOAP runtime,
# ready to go into a shared object. The agent library carries its own copy of
# the runtime with every symbol hidden: with the shared libgsoap++ it would
# have to export the namespace table and the header, fault and element
# callbacks that the runtime looks up by name, and a host with SOAP code of
# its own would then share one set of them with the library.
# Debian compiles the static runtime for executables (-fPIE). Its only
# reference that a shared object cannot take is a PC-relative one to
# std::nothrow, data of libstdc++ (it would need a copy relocation); the copy
# refers to xa_gsoap_nothrow instead, which agent/soap/SoapRuntimeNothrow.cpp
# defines beside it. Every other reference goes to code (through the PLT) or
# to the runtime's own data. Should a later runtime hold another such
# reference, linking the agent library fails and names it.
function(xa_soap_runtime out)
  set(dir ${CMAKE_BINARY_DIR}/agent/soap/runtime)
  execute_process(COMMAND ${CMAKE_AR} t ${XA_SOAP_STATIC_RUNTIME} OUTPUT_VARIABLE members RESULT_VARIABLE failed
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed OR members STREQUAL "")
    message(FATAL_ERROR "cannot list the members of ${XA_SOAP_STATIC_RUNTIME}")
  endif()
  string(REPLACE "\n" ";" members "${members}")
  set(objects)
  set(renames)
  foreach(member IN LISTS members)
    list(APPEND objects ${dir}/${member})
    list(APPEND renames COMMAND ${CMAKE_OBJCOPY} --redefine-sym _ZSt7nothrow=xa_gsoap_nothrow ${dir}/${member})
  endforeach()
  add_custom_command(OUTPUT ${objects}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -E chdir ${dir} ${CMAKE_AR} x ${XA_SOAP_STATIC_RUNTIME}
    ${renames}
    DEPENDS ${XA_SOAP_STATIC_RUNTIME}
    COMMENT "gSOAP runtime for the agent library" VERBATIM)
  set_source_files_properties(${objects} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  set(${out} ${objects} PARENT_SCOPE)
endfunction()
