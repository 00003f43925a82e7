# Helpers shared by every directory of the suite.
#
#   rvs_library(<target> SOURCES ... [DEPS ...])
#       a static library; sources include headers as "platform/fortio/fortio.h",
#       "lib/math/general_maths.h", ... from the top of the source tree.
#   rvs_tests(<target> SOURCES ... [DEPS ...])
#       one GoogleTest program, its tests registered with CTest. RVS_SOURCE_DIR and
#       RVS_TEST_DATA (the directory's tests/data folder) are defined for fixtures.
#   rvs_program(<name> SOURCES ... [DEPS ...])
#       a program of the suite, put in <build>/bin.

function(rvs_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(A_DEPS)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY RVS_LIBRARIES ${name})
endfunction()

function(rvs_tests name)
  if(NOT RVS_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    RVS_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    RVS_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

function(rvs_program name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  if(A_DEPS)
    target_link_libraries(${name} PRIVATE ${A_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY RVS_PROGRAMS ${name})
endfunction()
