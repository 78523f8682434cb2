# The command reference: docs/commands/<name>.md, one page per command, turned at build time into
# the tables of sarnel's help (a C++ source) and into reference.json for other hosts and bindings.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(GLOB vortane_reference_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/commands/*.md)
set(VORTANE_REFERENCE_JSON ${CMAKE_BINARY_DIR}/docs/reference.json CACHE INTERNAL "The command reference as JSON")
set(VORTANE_REFERENCE_CPP ${CMAKE_BINARY_DIR}/host/reference_data.cpp CACHE INTERNAL "The command reference as C++")
add_custom_command(
  OUTPUT ${VORTANE_REFERENCE_CPP} ${VORTANE_REFERENCE_JSON}
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/gen_reference.py ${PROJECT_SOURCE_DIR}/docs/commands
          --cpp ${VORTANE_REFERENCE_CPP} --json ${VORTANE_REFERENCE_JSON}
  DEPENDS ${PROJECT_SOURCE_DIR}/scripts/gen_reference.py ${vortane_reference_pages}
  COMMENT "Generating the command reference from docs/commands"
  VERBATIM)
add_custom_target(vortane_reference DEPENDS ${VORTANE_REFERENCE_CPP} ${VORTANE_REFERENCE_JSON})
