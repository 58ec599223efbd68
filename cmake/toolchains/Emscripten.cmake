# The browser build: Debian's Emscripten (emcc, em++) with its own CMake platform file, programs run
# under node for the tests (CMAKE_CROSSCOMPILING_EMULATOR), and NODE_PATH pointing at Debian's node
# modules, where Emscripten's JavaScript optimiser finds acorn (node-acorn), for every link.
set(LF_NODE_MODULES "/usr/share/nodejs" CACHE PATH "Folder of the node modules Emscripten's tools need (acorn)")
set(ENV{NODE_PATH} "${LF_NODE_MODULES}")

find_program(LF_NODE NAMES node nodejs REQUIRED)
# node 20's fetch breaks the loader of this Emscripten version; the wasm file is read from disk instead.
set(CMAKE_CROSSCOMPILING_EMULATOR "${LF_NODE};--no-experimental-fetch" CACHE STRING "Runs the wasm programs")

set(_lf_em_roots "$ENV{EMSCRIPTEN}" "/usr/share/emscripten" "/usr/lib/emscripten")
foreach(root ${_lf_em_roots})
  if(root AND EXISTS "${root}/cmake/Modules/Platform/Emscripten.cmake")
    set(_lf_em_platform "${root}/cmake/Modules/Platform/Emscripten.cmake")
    break()
  endif()
endforeach()
if(NOT _lf_em_platform)
  message(FATAL_ERROR "Emscripten not found: run scripts/setup-web (Debian's emscripten package)")
endif()
include("${_lf_em_platform}")

set(CMAKE_C_LINKER_LAUNCHER "env;NODE_PATH=${LF_NODE_MODULES}")
set(CMAKE_CXX_LINKER_LAUNCHER "env;NODE_PATH=${LF_NODE_MODULES}")
