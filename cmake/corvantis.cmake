# Helpers shared by every subsystem folder.
#
# corvantis_library(NAME [LINKS ...])
#   One static library per folder, from every .cpp below the folder except
#   tests (*_test.cpp), fuzz targets (*_fuzz.cpp) and programs (*_main.cpp).
#   Its tests (every *_test.cpp below the folder) become NAME_tests, run by CTest.
function(corvantis_library name)
  cmake_parse_arguments(ARG "" "" "LINKS;TEST_LINKS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  set(tests ${sources})
  list(FILTER sources EXCLUDE REGEX "(_test|_fuzz|_main|/testing/.*)\\.(cpp|cc)$")
  list(FILTER tests INCLUDE REGEX "_test\\.(cpp|cc)$")
  file(GLOB_RECURSE testing CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/testing/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  if(CORVANTIS_TESTS AND tests)
    add_executable(${name}_tests ${tests} ${testing})
    target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_TEST_LINKS} GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST
                         PROPERTIES ENVIRONMENT "CORVANTIS_SOURCE_DIR=${PROJECT_SOURCE_DIR};CORVANTIS_BINARY_DIR=${PROJECT_BINARY_DIR}")
  endif()
endfunction()
