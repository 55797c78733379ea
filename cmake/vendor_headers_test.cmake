# The vendor-header check passes on the source tree as it stands and fails on
# a scratch tree where a combat file includes nlohmann's header (and a
# platform/ file outside platform/draw includes GL).
#   cmake -DSOURCE_DIR=.. -DWORK_DIR=.. -P vendor_headers_test.cmake
cmake_minimum_required(VERSION 3.25)
set(check ${CMAKE_CURRENT_LIST_DIR}/vendor_headers.cmake)
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${SOURCE_DIR} -P ${check}
                RESULT_VARIABLE code ERROR_VARIABLE out)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "The source tree fails the vendor-header check:\n${out}")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
file(WRITE ${WORK_DIR}/combat/jets/plain.h "#pragma once\n#include <vector>\n#include <signal.h>\n#include \"platform/files/json.h\"\n")
file(WRITE ${WORK_DIR}/combat/jets/jet_data.cpp "#include <string>\n#include <nlohmann/json.hpp>\n")
file(WRITE ${WORK_DIR}/platform/files/json.h "#include <nlohmann/json.hpp>\n")
file(WRITE ${WORK_DIR}/protocol/wire/io.h "#include <google/protobuf/message.h>\n")
file(WRITE ${WORK_DIR}/platform/ui/canvas_draw.cpp "#include <epoxy/gl.h>\n")
file(WRITE ${WORK_DIR}/platform/draw/gpu.cpp "#include <epoxy/gl.h>\n#include <SDL.h>\n")
file(WRITE ${WORK_DIR}/match/net/router_test.cpp "#include <gtest/gtest.h>\n#include <google/protobuf/message.h>\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK_DIR} -P ${check}
                RESULT_VARIABLE code ERROR_VARIABLE out)
file(REMOVE_RECURSE ${WORK_DIR})
if(code EQUAL 0)
  message(FATAL_ERROR "The check let combat include <nlohmann/json.hpp>")
endif()
string(REGEX REPLACE "[ \t\r\n]+" " " out "${out}")
if(NOT out MATCHES "combat/jets/jet_data.cpp: <nlohmann/json.hpp> match/net/router_test.cpp: <google/protobuf/message.h>")
  message(FATAL_ERROR "The check did not name exactly the two offending includes:\n${out}")
endif()
if(NOT out MATCHES "platform/ui/canvas_draw.cpp: <epoxy/gl.h>")
  message(FATAL_ERROR "The check let platform/ui include GL:\n${out}")
endif()
if(out MATCHES "plain.h|platform/files|platform/draw/gpu|protocol/wire|gtest")
  message(FATAL_ERROR "The check named an allowed include:\n${out}")
endif()
