# quilmar_module(TARGET FOLDER [SOURCES file.cpp...] [DEPENDS target...])
#
# One static library per module folder, with its sources written out and
# the modules it stands on named. Its headers are included as
# "FOLDER/name.hpp" through an include root of its own that holds that one
# folder; a module sees the roots of what it depends on and nothing else,
# so an include the wrong way, or of a module not named in DEPENDS, does
# not build.
function(quilmar_module target folder)
  cmake_parse_arguments(PARSE_ARGV 2 MODULE "" "" "SOURCES;DEPENDS")
  set(root ${PROJECT_BINARY_DIR}/include_roots/${target})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  if(NOT MODULE_SOURCES)
    # A module of headers alone: what it has inlines into its users.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${root})
    target_link_libraries(${target} INTERFACE ${MODULE_DEPENDS})
    return()
  endif()
  list(TRANSFORM MODULE_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/)
  add_library(${target} STATIC ${MODULE_SOURCES})
  target_include_directories(${target} PUBLIC ${root})
  target_link_libraries(${target} PUBLIC ${MODULE_DEPENDS})
endfunction()
