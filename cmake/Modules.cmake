# One static library per source folder, named hv_<folder>. Sources are every
# .cpp of the folder, so adding a file needs no edit here.
function(hv_module name)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(hv_${name} STATIC ${sources})
    target_include_directories(hv_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(hv_${name} PUBLIC ${M_DEPS})
  else()
    add_library(hv_${name} INTERFACE)
    target_include_directories(hv_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(hv_${name} INTERFACE ${M_DEPS})
  endif()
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
    target_link_libraries(${target} PRIVATE ${T_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${target} PRIVATE HV_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
    # One ctest entry per program: each program starts once and runs all of
    # its cases, which keeps the sanitizer start-up cost per program.
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
    set_tests_properties(${target} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HV_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data"
      TIMEOUT 600)
  endforeach()
endfunction()
