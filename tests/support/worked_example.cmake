# SPDX-License-Identifier: GPL-3.0-or-later
# The worked example's settings file, worked_example.vlt, as a C++ string literal
# of its bytes for tests/support/worked_example.h: the file is the one place the
# bytes are written, and the tests, the benchmarks and the scripts read it.
set(kovra_worked_example_file ${CMAKE_CURRENT_LIST_DIR}/worked_example.vlt)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${kovra_worked_example_file})
file(READ ${kovra_worked_example_file} kovra_worked_example_hex HEX)
string(REGEX REPLACE "(..)" "\\\\x\\1" kovra_worked_example_escaped "${kovra_worked_example_hex}")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/worked_example_bytes.h
    CONTENT "// Made by tests/support/worked_example.cmake from worked_example.vlt.\n#define KOVRA_WORKED_EXAMPLE_BYTES \"${kovra_worked_example_escaped}\"\n"
    @ONLY)
add_library(kovra_worked_example INTERFACE)
target_include_directories(kovra_worked_example INTERFACE ${PROJECT_BINARY_DIR}/generated)
