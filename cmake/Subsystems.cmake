# Every folder under src/ is one static library, named lf_<folder>. Sources are picked up by glob
# (CONFIGURE_DEPENDS), so adding a file needs no CMake edit. A folder with no code yet makes no library.
function(lf_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  set(deps)
  foreach(d ${ARG_DEPS})
    # A layer below that has no code yet is skipped.
    if(NOT d MATCHES "^lf_" OR TARGET ${d})
      list(APPEND deps ${d})
    endif()
  endforeach()
  add_library(lf_${name} STATIC ${srcs})
  target_include_directories(lf_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(lf_${name} PUBLIC ${deps} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()
