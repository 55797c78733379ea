# Helpers shared by every subsystem folder.
#
# corvantis_library(NAME [LINKS ...])
#   One static library per folder, from every .cpp below the folder except
#   tests (*_test.cpp), fuzz targets (*_fuzz.cpp) and programs (*_main.cpp).
#   Its tests (every *_test.cpp below the folder) become NAME_tests, run by CTest.
#   Test-only helpers (fixtures that start real servers, fakes) sit in
#   NAME/testing/ and form the library NAME_testing, which the folder's own
#   tests link and other folders' tests may link through TEST_LINKS.
#   EXCLUDE names subfolders that form libraries of their own.
function(corvantis_library name)
  cmake_parse_arguments(ARG "" "" "LINKS;TEST_LINKS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  set(tests ${sources})
  list(FILTER sources EXCLUDE REGEX "(_test|_fuzz|_main)\\.(cpp|cc)$|/testing/")
  list(FILTER tests INCLUDE REGEX "_test\\.(cpp|cc)$")
  foreach(dir IN LISTS ARG_EXCLUDE)
    file(GLOB_RECURSE excluded ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cc)
    list(REMOVE_ITEM sources ${excluded} "")
    list(REMOVE_ITEM tests ${excluded} "")
  endforeach()
  file(GLOB_RECURSE testing CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/testing/*.cpp)
  list(FILTER testing EXCLUDE REGEX "_test\\.(cpp|cc)$")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  set(own_testing "")
  if(CORVANTIS_TESTS AND testing)
    add_library(${name}_testing STATIC ${testing})
    target_link_libraries(${name}_testing PUBLIC ${name} ${ARG_TEST_LINKS} GTest::gmock)
    set(own_testing ${name}_testing)
  endif()
  if(CORVANTIS_TESTS AND tests)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${name} ${own_testing} ${ARG_TEST_LINKS} GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST
                         PROPERTIES ENVIRONMENT "CORVANTIS_SOURCE_DIR=${PROJECT_SOURCE_DIR};CORVANTIS_BINARY_DIR=${PROJECT_BINARY_DIR}")
  endif()
endfunction()
