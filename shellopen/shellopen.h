// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Hands a file to the desktop shell's default action, the way the "Info" command
// opens the read-me file.

#include <cstdint>
#include <string_view>

namespace kovra {

// Each text goes into a buffer of its own of kShellTextBuffer bytes, so at most
// kShellTextBuffer - 1 characters of it reach the shell; a longer text is cut.
inline constexpr std::size_t kShellTextBuffer = 80;

// Calls ShellExecute with the default action (no operation) on fileName, with the
// given parameters, default directory (empty: the working directory) and show
// command, and returns its result (above 32: success). Empty texts reach the shell
// as empty strings, never as null pointers.
std::intptr_t ShellOpenFile(std::string_view fileName, std::string_view parameters,
                            std::string_view directory, int showCommand);

}  // namespace kovra
