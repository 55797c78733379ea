# Runs the fuzzers for a few seconds each over scratch copies of their seeds:
# the router's, the MQTT packet decoder's (chat/mqtt) and the object-sync
# packet reader's (match/objectsync). With FUZZER (and MQTT_FUZZER,
# SYNC_FUZZER) given it runs those binaries; otherwise it first configures and
# builds them with clang in WORK_DIR (a build tree of its own), with Ninja when
# there is one and every core: a serial build of that tree takes minutes.
cmake_minimum_required(VERSION 3.25)

if(NOT FUZZER)
  find_program(ninja NAMES ninja ninja-build)
  if(ninja)
    set(GENERATOR Ninja)
  endif()
  # A tree left by another generator cannot be reconfigured: start it afresh.
  if(EXISTS ${WORK_DIR}/CMakeCache.txt)
    file(STRINGS ${WORK_DIR}/CMakeCache.txt cached REGEX "^CMAKE_GENERATOR:INTERNAL=")
    if(NOT cached STREQUAL "CMAKE_GENERATOR:INTERNAL=${GENERATOR}")
      file(REMOVE_RECURSE ${WORK_DIR})
    endif()
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR} -G "${GENERATOR}"
            -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=${CLANGXX} -DCMAKE_C_COMPILER=${CLANG}
            -DCORVANTIS_FUZZ=ON -DCORVANTIS_TESTS=OFF -DCORVANTIS_BENCH=OFF
    OUTPUT_QUIET RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "configuring the fuzz build in ${WORK_DIR} failed")
  endif()
  cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR} --target router_fuzz mqtt_fuzz sync_packets_fuzz --parallel ${cores}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "building the fuzzers failed")
  endif()
  set(FUZZER ${WORK_DIR}/match/router_fuzz)
  set(MQTT_FUZZER ${WORK_DIR}/chat/mqtt/mqtt_fuzz)
  set(SYNC_FUZZER ${WORK_DIR}/match/sync_packets_fuzz)
endif()

function(run_fuzzer name binary seeds)
  set(corpus ${WORK_DIR}/corpus-${name})
  file(REMOVE_RECURSE ${corpus})
  file(COPY ${seeds}/ DESTINATION ${corpus})
  execute_process(
    COMMAND ${binary} -max_total_time=5 -timeout=5 -rss_limit_mb=1024 -max_len=4096 ${ARGN}
            -artifact_prefix=${WORK_DIR}/${name}- ${corpus}
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name} found a failure (exit ${rc}); the input is in ${WORK_DIR}")
  endif()
endfunction()

run_fuzzer(router_fuzz ${FUZZER} ${SOURCE_DIR}/match/net/fuzz_seeds -dict=${SOURCE_DIR}/match/net/router_fuzz.dict)
if(MQTT_FUZZER)
  run_fuzzer(mqtt_fuzz ${MQTT_FUZZER} ${SOURCE_DIR}/chat/mqtt/fuzz_seeds)
endif()

if(SYNC_FUZZER)
  run_fuzzer(sync_packets_fuzz ${SYNC_FUZZER} ${SOURCE_DIR}/match/objectsync/fuzz_seeds)
endif()
