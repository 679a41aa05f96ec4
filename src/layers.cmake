# The layers of the interpreter, lowest first: the one list that the native, the
# sanitized, the fuzz and the browser builds read. A new layer is one line here.
#
# kivo_layer(folder [lower...] [LIBS library...]) makes the static library
# kivo_<folder> from src/<folder>/*.cpp. Its sources see, through an include tree
# of symlinks in the build folder, only src/<folder> and the folders of the layers
# named after it (and theirs, and so on), so `#include "app/command_table.h"` in
# a base/ file fails to compile instead of linking by luck. A folder with a
# CMakeLists.txt of its own adds its generated sources to the library there.
#
# A build for another host may set, before including this file,
#   KIVO_LEAVE_OUT            a regular expression of the sources it replaces,
#   KIVO_HOST_SOURCES_<folder> the sources that stand in for them in that layer,
#   KIVO_LAYER_OPTIONS        compile options for every layer.
#
# kivo_sees(target layer...) gives any other target (the entry point, tests, the
# fuzz target) the include tree of those layers and links them.

get_filename_component(KIVO_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR} ABSOLUTE)
set(KIVO_LAYERS "")

# Writes the include tree ${CMAKE_BINARY_DIR}/layers/<name>: one symlink per visible folder.
function(kivo_include_tree name out_dir)
  set(tree ${CMAKE_BINARY_DIR}/layers/${name})
  # Only the links are removed, never what they point to.
  file(GLOB old_links ${tree}/*)
  if(old_links)
    file(REMOVE ${old_links})
  endif()
  file(MAKE_DIRECTORY ${tree})
  foreach(folder ${ARGN})
    file(CREATE_LINK ${KIVO_SOURCE_ROOT}/${folder} ${tree}/${folder} SYMBOLIC)
  endforeach()
  set(${out_dir} ${tree} PARENT_SCOPE)
endfunction()

# The folders a list of layers sees: themselves and everything beneath them.
function(kivo_visible out)
  set(seen "")
  foreach(layer ${ARGN})
    if(NOT layer IN_LIST KIVO_LAYERS)
      message(FATAL_ERROR "layer '${layer}' is not defined before it is used (src/layers.cmake)")
    endif()
    list(APPEND seen ${KIVO_LAYER_SEES_${layer}})
  endforeach()
  list(REMOVE_DUPLICATES seen)
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

macro(kivo_layer folder)
  cmake_parse_arguments(KIVO_LAYER "" "" "LIBS" ${ARGN})
  kivo_visible(_kivo_lower ${KIVO_LAYER_UNPARSED_ARGUMENTS})
  set(KIVO_LAYER_SEES_${folder} ${folder} ${_kivo_lower})
  list(APPEND KIVO_LAYERS ${folder})
  file(GLOB _kivo_sources CONFIGURE_DEPENDS ${KIVO_SOURCE_ROOT}/${folder}/*.cpp)
  if(KIVO_LEAVE_OUT)
    list(FILTER _kivo_sources EXCLUDE REGEX "${KIVO_LEAVE_OUT}")
  endif()
  add_library(kivo_${folder} STATIC ${_kivo_sources} ${KIVO_HOST_SOURCES_${folder}})
  kivo_include_tree(kivo_${folder} _kivo_tree ${KIVO_LAYER_SEES_${folder}})
  target_include_directories(kivo_${folder} PRIVATE ${_kivo_tree})
  target_compile_options(kivo_${folder} PRIVATE ${KIVO_LAYER_OPTIONS})
  foreach(_kivo_layer ${KIVO_LAYER_UNPARSED_ARGUMENTS})
    target_link_libraries(kivo_${folder} PUBLIC kivo_${_kivo_layer})
  endforeach()
  target_link_libraries(kivo_${folder} PUBLIC ${KIVO_LAYER_LIBS})
  if(EXISTS ${KIVO_SOURCE_ROOT}/${folder}/CMakeLists.txt)
    add_subdirectory(${KIVO_SOURCE_ROOT}/${folder} ${CMAKE_BINARY_DIR}/src/${folder})
  endif()
endmacro()

function(kivo_sees target)
  kivo_visible(folders ${ARGN})
  kivo_include_tree(${target} tree ${folders})
  target_include_directories(${target} PRIVATE ${tree})
  foreach(layer ${ARGN})
    target_link_libraries(${target} PRIVATE kivo_${layer})
  endforeach()
endfunction()

kivo_layer(base)                                     # text cutting, input, the platform seam
kivo_layer(rules base)                               # what a line means, read once for the run, the checker and the hints
kivo_layer(interp rules base)                        # state, statements, dispatcher
kivo_layer(values interp)                            # variables, expressions, console
kivo_layer(native interp LIBS ${CMAKE_DL_LIBS})      # C packages and inline C
kivo_layer(functions native interp)                  # ki.fonction, modules, kiv. calls
kivo_layer(commands values interp LIBS m)            # the command families
kivo_layer(check interp)                             # kivo --verifier: reads, runs nothing
kivo_layer(app commands functions native values check)  # the command table, the prompt, the options, the explanations
kivo_layer(help base)                                # docs/commandes.txt compiled in (kivo --aide)
kivo_layer(exercise native interp LIBS ${KIVO_THREADS})  # kivo --exercice, --corriger: scripts run as untrusted programs
kivo_layer(lsp app check help)                       # kivo --lsp: the language server for editors
kivo_layer(dap lsp app)                              # kivo --dap: the debug adapter, a script run as a child observed through the hooks

# What src/main.cpp sees; the layers the interpreter runs on are those beneath app.
set(KIVO_ENTRY_LAYERS app check help exercise lsp dap)
