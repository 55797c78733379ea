# Helpers shared by every subsystem folder.
#
# corvantis_library(NAME [SUBDIRS dir ...] [EXCLUDE dir ...] [LINKS ...] [TEST_LINKS ...])
#   One static library per folder, from every .cpp below the folder except
#   tests (*_test.cpp), fuzz targets (*_fuzz.cpp) and programs (*_main.cpp).
#   Its tests (every *_test.cpp below the folder) become NAME_tests, run by CTest.
#   Test-only helpers (fixtures that start real servers, fakes) sit in
#   NAME/testing/ and form the library NAME_testing, which the folder's own
#   tests link and other folders' tests may link through TEST_LINKS.
#
#   A folder whose parts sit at different layers gives several libraries:
#   SUBDIRS takes only the named subfolders (their testing/ helpers are
#   DIR/testing/), EXCLUDE takes the whole folder but the named subfolders.
#   Each source, test and helper follows the library whose folders hold it.
# Removes from the list named `var` every path that starts with `prefix`.
function(_corvantis_drop_below var prefix)
  set(kept "")
  foreach(path IN LISTS ${var})
    string(FIND "${path}" "${prefix}" at)
    if(NOT at EQUAL 0)
      list(APPEND kept ${path})
    endif()
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()

function(corvantis_library name)
  cmake_parse_arguments(ARG "" "" "SUBDIRS;EXCLUDE;LINKS;TEST_LINKS" ${ARGN})
  set(root ${CMAKE_CURRENT_SOURCE_DIR})
  set(sources "")
  set(testing "")
  if(ARG_SUBDIRS)
    foreach(dir IN LISTS ARG_SUBDIRS)
      if(NOT IS_DIRECTORY ${root}/${dir})
        message(FATAL_ERROR "corvantis_library(${name}): no folder ${root}/${dir}")
      endif()
      file(GLOB_RECURSE found CONFIGURE_DEPENDS ${root}/${dir}/*.cpp ${root}/${dir}/*.cc)
      list(APPEND sources ${found})
      file(GLOB_RECURSE found CONFIGURE_DEPENDS ${root}/${dir}/testing/*.cpp)
      list(APPEND testing ${found})
    endforeach()
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${root}/*.cpp ${root}/*.cc)
    file(GLOB_RECURSE testing CONFIGURE_DEPENDS ${root}/testing/*.cpp)
    foreach(dir IN LISTS ARG_EXCLUDE)
      if(NOT IS_DIRECTORY ${root}/${dir})
        message(FATAL_ERROR "corvantis_library(${name}): no folder ${root}/${dir} to exclude")
      endif()
      _corvantis_drop_below(sources ${root}/${dir}/)
      _corvantis_drop_below(testing ${root}/${dir}/)
    endforeach()
  endif()
  set(tests ${sources})
  list(FILTER sources EXCLUDE REGEX "(_test|_fuzz|_main)\\.(cpp|cc)$|/testing/")
  list(FILTER tests INCLUDE REGEX "_test\\.(cpp|cc)$")
  list(FILTER testing EXCLUDE REGEX "(_test|_main)\\.(cpp|cc)$")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  # For the include-layer check (cmake/include_layers.cmake): which folders
  # this library's files sit in, and what its tests link besides it.
  if(ARG_SUBDIRS)
    list(TRANSFORM ARG_SUBDIRS PREPEND ${root}/ OUTPUT_VARIABLE own_dirs)
  else()
    set(own_dirs ${root})
  endif()
  list(TRANSFORM ARG_EXCLUDE PREPEND ${root}/ OUTPUT_VARIABLE excluded_dirs)
  set_target_properties(${name} PROPERTIES CORVANTIS_DIRS "${own_dirs}" CORVANTIS_EXCLUDED "${excluded_dirs}"
                                           CORVANTIS_TEST_LINKS "${ARG_TEST_LINKS}")
  set_property(GLOBAL APPEND PROPERTY CORVANTIS_LIBRARIES ${name})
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
