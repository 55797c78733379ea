# The include-layer check passes on the tree as it stands and fails when the
# match server includes a combat header, the app core a screen header or the
# battle screen (hangar/) the inventory popup of the menus above it.
#   cmake -DLAYERS=.. -DSOURCE_DIR=.. -P include_layers_test.cmake
cmake_minimum_required(VERSION 3.25)
set(check ${CMAKE_CURRENT_LIST_DIR}/include_layers.cmake)
execute_process(COMMAND ${CMAKE_COMMAND} -DLAYERS=${LAYERS} -DSOURCE_DIR=${SOURCE_DIR} -P ${check}
                RESULT_VARIABLE code ERROR_VARIABLE out)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "The source tree fails the include-layer check:\n${out}")
endif()

set(edges "match/server/match_server.cpp|combat/match/match_controller_server.h"
          "shell/log/logger.cpp|app/ui/view.h"
          "hangar/battle/battle_view_controller.cpp|menus/inventory/inventory_view_controller.h")
execute_process(COMMAND ${CMAKE_COMMAND} -DLAYERS=${LAYERS} -DSOURCE_DIR=${SOURCE_DIR} "-DEXTRA=${edges}" -P ${check}
                RESULT_VARIABLE code ERROR_VARIABLE out)
if(code EQUAL 0)
  message(FATAL_ERROR "The check let match include combat, app_core include app and hangar include menus")
endif()
string(REGEX REPLACE "[ \t\r\n]+" " " out "${out}")
foreach(expected "shell/log/logger.cpp (app_core) includes app/ui/view.h (app)"
                 "hangar/battle/battle_view_controller.cpp (hangar/) includes menus/inventory/inventory_view_controller.h (menus/, above it)"
                 "match/server/match_server.cpp (match) includes combat/match/match_controller_server.h (combat)")
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "The check did not name \"${expected}\":\n${out}")
  endif()
endforeach()
