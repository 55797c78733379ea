# Runs the router fuzzer and the object-sync packet fuzzer for a few seconds
# each over scratch copies of their seeds. With FUZZER and SYNC_FUZZER given
# it runs those binaries; otherwise it first configures and
# builds it with clang in WORK_DIR (a build tree of its own), with Ninja when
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
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR} --target router_fuzz sync_packets_fuzz --parallel ${cores}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "building the fuzzers failed")
  endif()
  set(FUZZER ${WORK_DIR}/match/router_fuzz)
  set(SYNC_FUZZER ${WORK_DIR}/match/sync_packets_fuzz)
endif()

set(corpus ${WORK_DIR}/corpus)
file(REMOVE_RECURSE ${corpus})
file(COPY ${SOURCE_DIR}/match/net/fuzz_seeds/ DESTINATION ${corpus})
execute_process(
  COMMAND ${FUZZER} -max_total_time=5 -timeout=5 -rss_limit_mb=1024 -max_len=4096
          -dict=${SOURCE_DIR}/match/net/router_fuzz.dict -artifact_prefix=${WORK_DIR}/ ${corpus}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "router_fuzz found a failure (exit ${rc}); the input is in ${WORK_DIR}")
endif()

set(corpus ${WORK_DIR}/sync_corpus)
file(REMOVE_RECURSE ${corpus})
file(COPY ${SOURCE_DIR}/match/objectsync/fuzz_seeds/ DESTINATION ${corpus})
execute_process(
  COMMAND ${SYNC_FUZZER} -max_total_time=5 -timeout=5 -rss_limit_mb=1024 -max_len=4096
          -artifact_prefix=${WORK_DIR}/sync- ${corpus}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "sync_packets_fuzz found a failure (exit ${rc}); the input is in ${WORK_DIR}")
endif()
