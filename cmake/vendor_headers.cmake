# Only platform/ includes vendor headers (protobuf also in protocol/, whose
# generated messages are protobuf's): every other folder includes the
# standard library, the OS and the project's own headers.
#   cmake -DROOT=<source tree> -P vendor_headers.cmake
# Fails naming every file and line that breaks the rule.
#
# A <...> include counts as a vendor's when it has a folder or an extension
# ("nlohmann/json.hpp", "cxxabi.h"), unless it is one of the C and POSIX
# headers below. Tests, test helpers and benchmarks may also include their
# frameworks.
cmake_minimum_required(VERSION 3.25)
set(os_headers
  assert.h ctype.h errno.h fcntl.h limits.h poll.h signal.h spawn.h stdio.h stdlib.h string.h strings.h time.h unistd.h
  "arpa/[a-z_]+\\.h" "netinet/[a-z_]+\\.h" "sys/[a-z_]+\\.h")
set(test_frameworks "gtest/[a-z_/-]+\\.h" "gmock/[a-z_/-]+\\.h" "benchmark/[a-z_]+\\.h")
list(JOIN os_headers "|" os_pattern)
list(JOIN test_frameworks "|" test_pattern)

file(GLOB top_folders LIST_DIRECTORIES true RELATIVE ${ROOT} ${ROOT}/*)
set(failures "")
foreach(folder IN LISTS top_folders)
  if(NOT IS_DIRECTORY ${ROOT}/${folder} OR folder STREQUAL "platform" OR folder MATCHES "^(build|\\.)")
    continue()
  endif()
  file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.hpp
       ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.cc)
  foreach(file IN LISTS files)
    file(STRINGS ${ROOT}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*<")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>.*" "\\1" header "${line}")
      if(NOT header MATCHES "[/.]" OR header MATCHES "^(${os_pattern})$")
        continue()
      endif()
      if(folder STREQUAL "protocol" AND header MATCHES "^google/protobuf/")
        continue()
      endif()
      if(header MATCHES "^(${test_pattern})$" AND (file MATCHES "(_test|_bench)\\.(cpp|cc)$|/testing/" OR folder STREQUAL "bench"))
        continue()
      endif()
      string(APPEND failures "\n  ${file}: <${header}>")
    endforeach()
  endforeach()
endforeach()
# Inside platform/, the window, GL and font engines stay in platform/draw.
set(draw_pattern "SDL[^/]*\\.h|SDL2/.*|epoxy/.*|EGL/.*|GLES[0-9]*/.*|GL/.*|ft2build\\.h|freetype/.*|hb[^/]*\\.h|harfbuzz/.*|png\\.h")
file(GLOB_RECURSE platform_files RELATIVE ${ROOT} ${ROOT}/platform/*.h ${ROOT}/platform/*.cpp)
foreach(file IN LISTS platform_files)
  if(file MATCHES "^platform/draw/")
    continue()
  endif()
  file(STRINGS ${ROOT}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*<")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>.*" "\\1" header "${line}")
    if(header MATCHES "^(${draw_pattern})$")
      string(APPEND failures "\n  ${file}: <${header}> (drawing stays in platform/draw)")
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "Vendor headers above platform/ (put them behind a platform/ helper):${failures}")
endif()
