# Every folder under src/ is one static library, named lf_<folder>. Sources are picked up by glob
# (CONFIGURE_DEPENDS), so adding a file needs no CMake edit.
function(lf_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(NOT srcs)
    # A folder with no code yet is still a real (empty) library, so the link group can name it.
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/empty_${name}.cpp)
    file(WRITE ${empty} "// no sources yet in src/${name}\n")
    set(srcs ${empty})
  endif()
  add_library(lf_${name} STATIC ${srcs})
  target_include_directories(lf_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(lf_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()
