# Configures the project in scratch build trees: as it stands, which must
# pass the server's link check; with a deliberate edge from the match library
# to the screen framework, which must stop the configure with the path that
# reached it; with the backend's service linking a testing library, which
# must stop it too; and with an edge from the hangar scene up to the menus,
# which the folder check must stop.
#   cmake -DSOURCE_DIR=.. -DWORK_DIR=.. -DGENERATOR=.. -P link_check_test.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK_DIR})

function(configure_case dir result output)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/${dir} -G ${GENERATOR}
                          -DCORVANTIS_TESTS=OFF -DCORVANTIS_BENCH=OFF ${ARGN}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result} ${code} PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

configure_case(as_is code out)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "The project as it stands fails its configure:\n${out}")
endif()

configure_case(with_edge code out "-DCORVANTIS_EXTRA_LINK=match\\;app")
if(code EQUAL 0)
  message(FATAL_ERROR "The link check let corvantis-server reach app through match")
endif()
# The error message comes wrapped over lines.
string(REGEX REPLACE "[ \t\r\n]+" " " out "${out}")
if(NOT out MATCHES "Link check: corvantis-server must not link app \\(corvantis-server -> [^)]*match -> app\\)")
  message(FATAL_ERROR "The configure failed, but not on the link check:\n${out}")
endif()

# A program that reaches a testing library stops the configure too.
configure_case(with_testing code out -DCORVANTIS_TESTS=ON "-DCORVANTIS_EXTRA_LINK=corvantis_backend_service\\;platform_testing")
if(code EQUAL 0)
  message(FATAL_ERROR "The link check let corvantis-backend link platform_testing")
endif()
string(REGEX REPLACE "[ \t\r\n]+" " " out "${out}")
if(NOT out MATCHES "Link check: the program corvantis-backend must not link the testing library platform_testing")
  message(FATAL_ERROR "The configure failed, but not on the testing-library check:\n${out}")
endif()

configure_case(upward code out "-DCORVANTIS_EXTRA_LINK=hangar_scene\\;menus_fuel")
if(code EQUAL 0)
  message(FATAL_ERROR "The folder check let the hangar scene link a menus library")
endif()
string(REGEX REPLACE "[ \t\r\n]+" " " out "${out}")
if(NOT out MATCHES "Folder check: hangar_scene \\(hangar/\\) links menus_fuel \\(menus/\\), a higher folder")
  message(FATAL_ERROR "The configure failed, but not on the folder check:\n${out}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
