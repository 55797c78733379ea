# A release build (CORVANTIS_DEV_TOOLS=OFF) has no console code: configured
# in a scratch tree, its library graph holds neither the console nor the
# cheats, while a developers' build links both into the game client.
#   cmake -DSOURCE_DIR=.. -DWORK_DIR=.. -DGENERATOR=.. -P dev_tools_test.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})

# The graph's text, its edges as "FROM -> TO" lines of target names.
function(graph_of dir devtools out)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/${dir} -G ${GENERATOR}
                          -DCORVANTIS_TESTS=OFF -DCORVANTIS_BENCH=OFF -DCORVANTIS_DEV_TOOLS=${devtools}
                          --graphviz=${WORK_DIR}/${dir}/layers.dot
                  RESULT_VARIABLE code OUTPUT_VARIABLE log ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "The configure with CORVANTIS_DEV_TOOLS=${devtools} failed:\n${log}${err}")
  endif()
  file(STRINGS ${WORK_DIR}/${dir}/layers.dot lines)
  set(names "")
  set(edges "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*\"(node[0-9]+)\" \\[ label = \"([^\"]+)\"")
      set(name_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
      list(APPEND names ${CMAKE_MATCH_2})
    elseif(line MATCHES "^[ \t]*\"(node[0-9]+)\" -> \"(node[0-9]+)\"")
      list(APPEND edges "${name_${CMAKE_MATCH_1}} -> ${name_${CMAKE_MATCH_2}}")
    endif()
  endforeach()
  set(${out}_names ${names} PARENT_SCOPE)
  set(${out}_edges ${edges} PARENT_SCOPE)
endfunction()

graph_of(release OFF release)
foreach(lib platform_devconsole combat_debug)
  if(lib IN_LIST release_names)
    message(FATAL_ERROR "The release build holds ${lib}")
  endif()
endforeach()
if(NOT "corvantis" IN_LIST release_names)
  message(FATAL_ERROR "The release graph has no game client: ${release_names}")
endif()

graph_of(developer ON developer)
foreach(edge "corvantis -> combat_debug" "combat_debug -> platform_devconsole")
  if(NOT edge IN_LIST developer_edges)
    message(FATAL_ERROR "The developers' build lacks ${edge}:\n${developer_edges}")
  endif()
endforeach()
foreach(edge IN LISTS developer_edges)
  if(edge MATCHES "^corvantis-server -> ")
    string(REGEX REPLACE "^corvantis-server -> " "" to "${edge}")
    if(to STREQUAL "combat_debug" OR to STREQUAL "platform_devconsole")
      message(FATAL_ERROR "The server links the console: ${edge}")
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
