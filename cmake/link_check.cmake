# The layers the link graph must keep.
#
# corvantis_check_links(TARGET target FORBID library ...)
#   Walks the target's link closure (its own links, then every library's
#   interface links, through $<LINK_ONLY:..> and $<LINK_LIBRARY:..,..>) and
#   stops the configure when it reaches a forbidden library, naming the path
#   that reached it. Libraries named NAME_testing count as NAME.
#
# corvantis_check_folder_links(FOLDERS folder ...)
#   The folders in their order, lowest first: stops the configure when a
#   library links one of a folder above its own (test links aside).
#
# corvantis_write_layers(file FOLDERS folder ...)
#   Writes each library's folders and link closure, and the folders' order,
#   for the include-layer test (cmake/include_layers.cmake).

# The plain target names in one link item (generator expressions unwrapped).
function(_corvantis_link_names item out)
  string(REGEX REPLACE "\\$<LINK_ONLY:([^>]*)>" "\\1" item "${item}")
  string(REGEX REPLACE "\\$<LINK_LIBRARY:[^,>]*,([^>]*)>" "\\1" item "${item}")
  string(REGEX REPLACE "\\$<[^>]*>" "" item "${item}")
  string(REPLACE "," ";" names "${item}")
  set(${out} ${names} PARENT_SCOPE)
endfunction()

function(corvantis_check_links)
  cmake_parse_arguments(ARG "" "TARGET" "FORBID" ${ARGN})
  get_target_property(direct ${ARG_TARGET} LINK_LIBRARIES)
  _corvantis_link_closure(reached ${direct})
  foreach(lib IN LISTS reached)
    if(lib IN_LIST ARG_FORBID)
      message(FATAL_ERROR "Link check: ${ARG_TARGET} must not link ${lib} (${ARG_TARGET} -> ${reached_via_${lib}})")
    endif()
  endforeach()
endfunction()

# Every library of ours that the link items reach (themselves included),
# NAME_testing counted as NAME, breadth first. ${out}_via_NAME is the first
# path found to NAME ("match -> app").
function(_corvantis_link_closure out)
  set(queue "")
  foreach(item IN LISTS ARGN)
    _corvantis_link_names("${item}" names)
    foreach(n IN LISTS names)
      list(APPEND queue ${n})
      set(via_${n} ${n})
    endforeach()
  endforeach()
  set(seen "")
  set(reached "")
  while(queue)
    list(POP_FRONT queue lib)
    if(lib IN_LIST seen OR NOT TARGET ${lib})
      continue()
    endif()
    list(APPEND seen ${lib})
    get_target_property(imported ${lib} IMPORTED)
    if(imported)
      continue()
    endif()
    string(REGEX REPLACE "_testing$" "" base "${lib}")
    if(NOT base IN_LIST reached)
      list(APPEND reached ${base})
      set(${out}_via_${base} "${via_${lib}}" PARENT_SCOPE)
    endif()
    get_target_property(links ${lib} INTERFACE_LINK_LIBRARIES)
    foreach(item IN LISTS links)
      _corvantis_link_names("${item}" names)
      foreach(n IN LISTS names)
        if(NOT DEFINED via_${n})
          set(via_${n} "${via_${lib}} -> ${n}")
        endif()
        list(APPEND queue ${n})
      endforeach()
    endforeach()
  endwhile()
  set(${out} ${reached} PARENT_SCOPE)
endfunction()

# The top-level folder of a library made by corvantis_library.
function(_corvantis_folder_of lib out)
  get_target_property(dirs ${lib} CORVANTIS_DIRS)
  list(GET dirs 0 dir)
  file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${dir})
  string(REGEX REPLACE "/.*" "" folder "${relative}")
  set(${out} ${folder} PARENT_SCOPE)
endfunction()

function(corvantis_check_folder_links)
  cmake_parse_arguments(ARG "" "" "FOLDERS" ${ARGN})
  get_property(libraries GLOBAL PROPERTY CORVANTIS_LIBRARIES)
  foreach(lib IN LISTS libraries)
    _corvantis_folder_of(${lib} folder)
    list(FIND ARG_FOLDERS ${folder} height)
    get_target_property(links ${lib} LINK_LIBRARIES)
    foreach(item IN LISTS links)
      _corvantis_link_names("${item}" names)
      foreach(n IN LISTS names)
        if(NOT n IN_LIST libraries)
          continue()
        endif()
        _corvantis_folder_of(${n} other)
        list(FIND ARG_FOLDERS ${other} other_height)
        if(other_height GREATER height)
          message(FATAL_ERROR "Folder check: ${lib} (${folder}/) links ${n} (${other}/), a higher folder "
                              "(lowest first: ${ARG_FOLDERS})")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()

# Writes, for the include-layer test, each library's folders and the
# libraries its code and its tests may include from: those it links.
function(corvantis_write_layers file)
  cmake_parse_arguments(ARG "" "" "FOLDERS" ${ARGN})
  get_property(libraries GLOBAL PROPERTY CORVANTIS_LIBRARIES)
  set(text "set(LAYER_LIBRARIES ${libraries})\nset(LAYER_FOLDERS ${ARG_FOLDERS})\n")
  foreach(lib IN LISTS libraries)
    get_target_property(dirs ${lib} CORVANTIS_DIRS)
    get_target_property(excluded ${lib} CORVANTIS_EXCLUDED)
    get_target_property(test_links ${lib} CORVANTIS_TEST_LINKS)
    if(NOT excluded)
      set(excluded "")
    endif()
    if(NOT test_links)
      set(test_links "")
    endif()
    _corvantis_link_closure(allowed ${lib})
    _corvantis_link_closure(test_allowed ${lib} ${test_links})
    string(APPEND text "set(LAYER_${lib}_DIRS \"${dirs}\")\n"
                       "set(LAYER_${lib}_EXCLUDED \"${excluded}\")\n"
                       "set(LAYER_${lib}_ALLOWED \"${allowed}\")\n"
                       "set(LAYER_${lib}_TEST_ALLOWED \"${test_allowed}\")\n")
  endforeach()
  file(WRITE ${file} "${text}")
endfunction()
