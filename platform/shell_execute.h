// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The desktop shell's "open this file" call. A document is handed to the program
// the desktop associates with it; the result follows the platform's convention:
// above 32 is success, 32 or less is an error code. Tests install a recording
// executor in place of the desktop.

#include <cstdint>

#include "platform/windows_types.h"

namespace kovra {

inline constexpr std::intptr_t SE_ERR_FNF = 2;       // file not found
inline constexpr std::intptr_t SE_ERR_NOASSOC = 31;  // nothing can open it
inline constexpr std::intptr_t SE_OK = 42;           // handed over to the desktop

class ShellExecutor {
public:
    virtual ~ShellExecutor() = default;
    virtual std::intptr_t Execute(HWND owner, const char* operation, const char* file,
                                  const char* parameters, const char* directory,
                                  int showCommand) = 0;
};

// Installs executor (not owned) and returns the previous one; nullptr restores the
// desktop.
ShellExecutor* SetShellExecutor(ShellExecutor* executor);

// Runs the shell's action on file. A null operation (or "open") is the default
// action: file is resolved against directory (empty or null: the working
// directory); a missing file gives SE_ERR_FNF and nothing else happens; otherwise
// the desktop's launcher, found in the absolute folders of PATH alone, opens the
// file (never through a command line) and the result is what it reports: SE_OK
// once a program shows the file, SE_ERR_NOASSOC when no program could (no
// launcher, no program for the file, or the program failed). The wait for that answer is bounded to
// a few seconds; a launcher that is still busy by then counts as showing the file. Any other
// operation gives SE_ERR_NOASSOC. Parameters and the show command are left to the desktop and not
// used for documents; owner is not used.
std::intptr_t ShellExecute(HWND owner, const char* operation, const char* file,
                           const char* parameters, const char* directory, int showCommand);

}  // namespace kovra
