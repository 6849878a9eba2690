# What makes a build cheaper without changing what it builds: ccache when it
# is installed, the lld linker when the compiler can use it, and headers
# precompiled once for the libraries and once for the tests.
option(HV_CCACHE "Compile through ccache when it is installed" ON)
option(HV_LLD "Link with lld when the compiler can use it" ON)
option(HV_PCH "Precompile the standard and test headers" ON)
# The fuzz tree instruments only some libraries, so one shared header
# compiled without the fuzzer's flags cannot serve them all.
if(HV_FUZZ AND HV_PCH)
  message(STATUS "HV_FUZZ: precompiled headers off")
  set(HV_PCH OFF CACHE BOOL "Precompile the standard and test headers" FORCE)
endif()

# ccache passes over a compile that uses a precompiled header unless told
# that the header's macros and time stamps may be trusted; say so here, so
# that a launcher named on the command line gets the same.
if(HV_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(HV_CCACHE_PROGRAM ccache)
  if(HV_CCACHE_PROGRAM)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${HV_CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${HV_CCACHE_PROGRAM})
  endif()
endif()
foreach(lang C CXX)
  if(CMAKE_${lang}_COMPILER_LAUNCHER MATCHES "(^|/)ccache$")
    set(CMAKE_${lang}_COMPILER_LAUNCHER env
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        ${CMAKE_${lang}_COMPILER_LAUNCHER})
  endif()
endforeach()

# The default linker spends most of a test program's link on its debug
# information; lld does the same link in well under half the time.
if(HV_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld HV_HAVE_LLD)
  if(HV_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# hv_pch_donor(<name> <header>... [LINKS <target>...]): two object libraries
# that only precompile the headers, <name> and <name>_qt. Qt's usage
# requirements add position-independent code and macros, and a header
# precompiled under other flags is not used, so targets that see Qt reuse
# <name>_qt. LINKS brings the headers' include paths and definitions.
function(hv_pch_donor name)
  if(NOT HV_PCH)
    return()
  endif()
  cmake_parse_arguments(D "" "" "LINKS" ${ARGN})
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Only precompiles its headers.\n")
  foreach(variant ${name} ${name}_qt)
    add_library(${variant} OBJECT ${source})
    target_precompile_headers(${variant} PRIVATE ${D_UNPARSED_ARGUMENTS})
    target_link_libraries(${variant} PRIVATE ${D_LINKS})
  endforeach()
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  target_link_libraries(${name}_qt PRIVATE Qt6::Widgets)
endfunction()

# True in <out> when <target> or anything it links sees Qt.
function(hv_sees_qt target out)
  set(pending ${target})
  set(seen "")
  set(result FALSE)
  while(pending)
    list(POP_FRONT pending item)
    # Qt6 targets are imported in the platform folder only, so they are
    # known here by name.
    if(item MATCHES "^Qt6::")
      set(result TRUE)
      break()
    endif()
    if(item IN_LIST seen OR NOT TARGET ${item})
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(type ${item} TYPE)
    set(links "")
    # A shared library's own links give its users nothing to compile with.
    if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT type STREQUAL "SHARED_LIBRARY")
      get_target_property(links ${item} LINK_LIBRARIES)
    endif()
    get_target_property(interface ${item} INTERFACE_LINK_LIBRARIES)
    foreach(link ${links} ${interface})
      if(link AND NOT link MATCHES "NOTFOUND$")
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Gives <target> the headers of donor <name> (see hv_pch_donor). Call after
# the target's links are set.
function(hv_reuse_pch target name)
  if(NOT HV_PCH OR NOT TARGET ${name})
    return()
  endif()
  hv_sees_qt(${target} qt)
  if(qt)
    target_precompile_headers(${target} REUSE_FROM ${name}_qt)
  else()
    target_precompile_headers(${target} REUSE_FROM ${name})
  endif()
endfunction()
