# Fails when a file of the program includes a header of a layer above its own, or a back
# end's header it has no business with. Run as: cmake -DROOT=<source tree> -P layers.cmake
#
# The layers, from the top: the program's entry (frontend/main.cpp), which wires a back
# end in; frontend; windows; screen with the PC services (screen/, screen/pc/); and the
# two back ends, the terminal's (screen/pc/term/) and the virtual PC (screen/pc/virt/),
# which know the PC services and nothing of each other. The include directories of the
# build hold the same lines; this check also sees an include that goes round them by a
# relative path ("../../windows/window.h").
cmake_minimum_required(VERSION 3.20)

if(NOT ROOT)
  message(FATAL_ERROR "layers.cmake: set ROOT to the source tree")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

# The layer a path below ROOT belongs to, or "" outside the layers.
function(layer_of path out)
  file(RELATIVE_PATH rel "${ROOT}" "${path}")
  if(rel STREQUAL "frontend/main.cpp")
    set(l entry)
  elseif(rel MATCHES "^frontend/")
    set(l frontend)
  elseif(rel MATCHES "^windows/")
    set(l windows)
  elseif(rel MATCHES "^screen/pc/term/")
    set(l term)
  elseif(rel MATCHES "^screen/pc/virt/")
    set(l virt)
  elseif(rel MATCHES "^screen/")
    set(l screen)
  else()
    set(l "")
  endif()
  set(${out} "${l}" PARENT_SCOPE)
endfunction()

# What each layer may include besides itself.
set(may_entry frontend windows screen term)
set(may_frontend windows screen)
set(may_windows screen)
set(may_screen)
set(may_term screen)
set(may_virt screen)

file(GLOB_RECURSE sources LIST_DIRECTORIES false
     "${ROOT}/frontend/*.cpp" "${ROOT}/frontend/*.h"
     "${ROOT}/windows/*.cpp" "${ROOT}/windows/*.h"
     "${ROOT}/screen/*.cpp" "${ROOT}/screen/*.h")
set(wrong "")
foreach(f IN LISTS sources)
  layer_of("${f}" from)
  get_filename_component(here "${f}" DIRECTORY)
  file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" name "${line}")
    # As the compiler looks: beside the including file first, then from the top.
    get_filename_component(beside "${here}/${name}" ABSOLUTE)
    if(EXISTS "${beside}")
      set(target "${beside}")
    else()
      get_filename_component(target "${ROOT}/${name}" ABSOLUTE)
    endif()
    layer_of("${target}" to)
    if(to STREQUAL "" OR to STREQUAL from OR to IN_LIST may_${from})
      continue()
    endif()
    file(RELATIVE_PATH rel "${ROOT}" "${f}")
    string(APPEND wrong "\n  ${rel} (${from}) includes \"${name}\" (${to})")
  endforeach()
endforeach()
if(wrong)
  message(FATAL_ERROR "Includes against the layers (entry > frontend > windows > screen > its back ends, term and virt):${wrong}")
endif()
