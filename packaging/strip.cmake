# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack on the staged files before it makes the package: strips every ELF
# file as Debian's dh_strip does, dropping the debugging symbols and also the
# compilers' .comment and .note sections, which a program does not need.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS staged)
    file(READ "${file}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
        execute_process(
            COMMAND "${CPACK_KOVRA_STRIP}" --remove-section=.comment --remove-section=.note
                "${file}"
            COMMAND_ERROR_IS_FATAL ANY)
    endif()
endforeach()
