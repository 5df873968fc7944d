# One static library per subsystem folder, made of the .cpp files directly in that folder.
function(tkx_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads)
endfunction()

# Registers the tests of a GoogleTest executable with CTest. REALTIME names the GoogleTest suites
# (wildcards allowed, ALL for every one) whose tests run against a peer in real time: a process
# (sim/'s kqxsim, lrzsz), or a simulated system, socket, pty or USB device answering on the wall
# clock. Those get the label "realtime", the only tests CI runs a second time when they fail
# (scripts/test.sh). DISCOVERY names gtest_discover_tests' own options, PROPERTIES the tests'.
function(tkx_discover_tests target)
  cmake_parse_arguments(ARG "" "" "REALTIME;DISCOVERY;PROPERTIES" ${ARGN})
  if(NOT ARG_REALTIME)
    gtest_discover_tests(${target} ${ARG_DISCOVERY} PROPERTIES ${ARG_PROPERTIES})
  elseif(ARG_REALTIME STREQUAL "ALL")
    gtest_discover_tests(${target} ${ARG_DISCOVERY} PROPERTIES ${ARG_PROPERTIES} LABELS realtime)
  else()
    # A parameterized test's name is "Instance/Suite.Test/Parameter".
    set(patterns "")
    foreach(suite IN LISTS ARG_REALTIME)
      list(APPEND patterns "${suite}.*" "*/${suite}.*")
    endforeach()
    list(JOIN patterns ":" filter)
    gtest_discover_tests(${target} ${ARG_DISCOVERY} TEST_FILTER "${filter}"
      PROPERTIES ${ARG_PROPERTIES} LABELS realtime)
    gtest_discover_tests(${target} ${ARG_DISCOVERY} TEST_FILTER "-${filter}" PROPERTIES ${ARG_PROPERTIES})
  endif()
endfunction()

# A GoogleTest executable made of every .cpp file under a tests/ folder; REALTIME as for
# tkx_discover_tests.
function(tkx_test_suite name dir)
  cmake_parse_arguments(ARG "" "" "DEPS;REALTIME" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} tkx_test_support GTest::gtest GTest::gmock)
  tkx_discover_tests(${name} REALTIME ${ARG_REALTIME} DISCOVERY DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
