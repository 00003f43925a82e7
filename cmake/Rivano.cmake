# Helpers shared by every directory of the suite.
#
#   rvs_library(<target> SOURCES ... [DEPS ...])
#       a static library; sources include headers as "platform/fortio/fortio.h",
#       "lib/math/general_maths.h", ... from the top of the source tree.
#   rvs_tests(<target> SOURCES ... [DEPS ...] [DIR <dir>])
#       one GoogleTest program, its tests registered with CTest. RVS_SOURCE_DIR and
#       RVS_TEST_DATA (the tests/data folder of DIR, by default of the current source
#       directory) are defined for fixtures.
#   rvs_program(<name> SOURCES ... [DEPS ...])
#       a program of the suite, put in <build>/bin.

function(rvs_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  add_dependencies(${name} include_floors_check)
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
  cmake_parse_arguments(A "" "DIR" "SOURCES;DEPS" ${ARGN})
  if(NOT A_DIR)
    set(A_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  add_executable(${name} ${A_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/test_temp_dir.cpp)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    RVS_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    RVS_TEST_DATA="${A_DIR}/tests/data")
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

#   rvs_glob_library(<target> [DEPS ...])
#       the library of the current directory: every *.cpp beside the CMakeLists.txt, and
#       one test program <target>_tests of every tests/*.cpp. A directory without sources
#       yet gives a header-only (interface) target, so dependents link either way.
function(rvs_glob_library name)
  cmake_parse_arguments(A "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB test_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(srcs)
    rvs_library(${name} SOURCES ${srcs} DEPS ${A_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    if(A_DEPS)
      target_link_libraries(${name} INTERFACE ${A_DEPS})
    endif()
  endif()
  if(test_srcs)
    rvs_tests(${name}_tests SOURCES ${test_srcs} DEPS ${name} ${A_TEST_DEPS})
  endif()
endfunction()
