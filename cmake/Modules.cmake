option(HV_STRICT_LAYERS "Each library sees only the headers of its own folder and the folders below it" ON)

# The layer order of src/layers.txt, bottom to top, as HV_LAYERS in the
# caller's scope. Only the first word of a line counts; # starts a comment.
function(hv_read_layers)
  set(order_file ${PROJECT_SOURCE_DIR}/src/layers.txt)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${order_file})
  # Read whole rather than by lines: the reasons hold semicolons, which
  # would split a line into list items.
  file(READ ${order_file} text)
  string(REGEX MATCHALL "(^|\n)[A-Za-z0-9_]+" matches "${text}")
  set(layers "")
  foreach(match ${matches})
    string(STRIP "${match}" folder)
    list(APPEND layers ${folder})
  endforeach()
  if(NOT layers)
    message(FATAL_ERROR "${order_file} names no folder")
  endif()
  set(HV_LAYERS ${layers} PARENT_SCOPE)
endfunction()

# One include root per folder in the build tree, holding links to the folder
# and the folders below it: a library compiled against its root cannot
# include a header from above, whatever its link line says.
function(hv_make_include_roots)
  set(below "")
  foreach(folder ${HV_LAYERS})
    list(APPEND below ${folder})
    set(root ${PROJECT_BINARY_DIR}/layers/${folder})
    file(MAKE_DIRECTORY ${root})
    # Drop links the order no longer allows (only links: nothing is
    # followed or deleted recursively).
    file(GLOB entries LIST_DIRECTORIES true ${root}/*)
    foreach(entry ${entries})
      get_filename_component(leaf ${entry} NAME)
      if(IS_SYMLINK ${entry} AND NOT leaf IN_LIST below)
        file(REMOVE ${entry})
      endif()
    endforeach()
    foreach(lower ${below})
      if(NOT IS_SYMLINK ${root}/${lower})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${lower} ${root}/${lower} SYMBOLIC)
      endif()
    endforeach()
  endforeach()
endfunction()

# The folder of src/ that the current CMakeLists.txt belongs to (src/app/tables
# belongs to app), checked against the order.
function(hv_current_layer out)
  file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" folder "${relative}")
  if(NOT folder IN_LIST HV_LAYERS)
    message(FATAL_ERROR "src/${folder} is not in src/layers.txt")
  endif()
  set(${out} ${folder} PARENT_SCOPE)
endfunction()

# With HV_STRICT_LAYERS, fails the configure step for every library that
# links one of a higher folder, naming both.
function(hv_check_layer_links)
  if(NOT HV_STRICT_LAYERS)
    return()
  endif()
  get_property(modules GLOBAL PROPERTY HV_MODULES)
  set(errors "")
  foreach(module ${modules})
    get_target_property(layer ${module} HV_LAYER)
    list(FIND HV_LAYERS ${layer} rank)
    get_target_property(type ${module} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${module} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${module} LINK_LIBRARIES)
    endif()
    foreach(link ${links})
      if(NOT TARGET ${link})
        continue()
      endif()
      get_target_property(other ${link} HV_LAYER)
      if(other)
        list(FIND HV_LAYERS ${other} other_rank)
        if(other_rank GREATER rank)
          string(APPEND errors "\n  ${module} links ${link} (not allowed: ${other} is above ${layer})")
        endif()
      endif()
    endforeach()
  endforeach()
  if(errors)
    message(FATAL_ERROR "Links against the layer order of src/layers.txt:${errors}")
  endif()
endfunction()

# One static library per source folder, named hv_<folder>. Sources are every
# .cpp of the folder, so adding a file needs no edit here; with RECURSE,
# also those of its sub-folders (editors/, one sub-folder per window).
#
# With HV_STRICT_LAYERS the library compiles against its folder's include
# root (see hv_make_include_roots). Targets that are no library of src/
# (tests, tools, benchmarks) still see the whole of src/ through it.
function(hv_module name)
  cmake_parse_arguments(M "RECURSE" "" "DEPS" ${ARGN})
  hv_current_layer(layer)
  if(M_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(sources)
    add_library(hv_${name} STATIC ${sources})
    if(HV_SHARED_TESTS)
      set_property(TARGET hv_${name} PROPERTY POSITION_INDEPENDENT_CODE ON)
    endif()
    set(usage PUBLIC)
  else()
    add_library(hv_${name} INTERFACE)
    set(usage INTERFACE)
  endif()
  set_property(TARGET hv_${name} PROPERTY HV_LAYER ${layer})
  set_property(GLOBAL APPEND PROPERTY HV_MODULES hv_${name})
  target_link_libraries(hv_${name} ${usage} ${M_DEPS})
  if(NOT HV_STRICT_LAYERS)
    target_include_directories(hv_${name} ${usage} ${PROJECT_SOURCE_DIR}/src)
    return()
  endif()
  if(sources)
    target_include_directories(hv_${name} PRIVATE ${PROJECT_BINARY_DIR}/layers/${layer})
  endif()
  # Evaluated on the consumer: a library of src/ has its own root instead.
  target_include_directories(hv_${name} INTERFACE
    "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:HV_LAYER>>>:${PROJECT_SOURCE_DIR}/src>")
endfunction()
# One test program per *_test.cpp file of a test folder, so a file that does
# not build yet never holds up the others.
function(hv_tests folder)
  cmake_parse_arguments(T "" "" "DEPS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(source ${tests})
    get_filename_component(stem ${source} NAME_WE)
    set(target test_${folder}_${stem})
    add_executable(${target} ${source})
    target_compile_options(${target} PRIVATE ${HV_TEST_CODE_FLAGS})
    if(TARGET hv_test_runtime)
      # The runtime comes first and defines every symbol of the libraries,
      # so the archives after it give only their headers and flags; the
      # resources' objects would still be copied, so they are left out.
      set(deps ${T_DEPS})
      list(REMOVE_ITEM deps hv_resources)
      target_link_libraries(${target} PRIVATE hv_test_runtime ${deps})
    else()
      target_link_libraries(${target} PRIVATE ${T_DEPS})
    endif()
    target_link_libraries(${target} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock)
    hv_reuse_pch(${target} hv_test_pch)
    target_compile_definitions(${target} PRIVATE HV_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
    # One ctest entry per program: each program starts once and runs all of
    # its cases, which keeps the sanitizer start-up cost per program.
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
    # Undo steps and the activity log go to a runtime folder of the
    # program's own, never the user's (where a running program keeps its
    # crash log).
    set(runtime ${PROJECT_BINARY_DIR}/test-runtime/${target})
    file(MAKE_DIRECTORY ${runtime})
    set_tests_properties(${target} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HV_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data;XDG_RUNTIME_DIR=${runtime};XDG_STATE_HOME=${runtime}/state"
      TIMEOUT 600)
  endforeach()
endfunction()
