// SPDX-License-Identifier: GPL-3.0-or-later
#include "shellopen/shellopen.h"

#include <algorithm>
#include <array>

#include "platform/shell_execute.h"

namespace kovra {

namespace {

using ShellText = std::array<char, kShellTextBuffer>;

// Copies as much of text as the buffer holds with its terminating zero.
ShellText ToShellText(std::string_view text) {
    ShellText buffer{};
    const std::size_t length = std::min(text.size(), buffer.size() - 1);
    std::copy_n(text.data(), length, buffer.data());
    buffer[length] = '\0';
    return buffer;
}

}  // namespace

std::intptr_t ShellOpenFile(std::string_view fileName, std::string_view parameters,
                            std::string_view directory, int showCommand) {
    const ShellText file = ToShellText(fileName);
    const ShellText params = ToShellText(parameters);
    const ShellText dir = ToShellText(directory);
    // The main window has no platform handle of its own; the shell takes no owner.
    return ShellExecute(0, nullptr, file.data(), params.data(), dir.data(), showCommand);
}

}  // namespace kovra
