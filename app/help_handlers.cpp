// SPDX-License-Identifier: GPL-3.0-or-later
// The "?" menu: the about dialog and the read-me file.
#include "app/main.h"
#include "autore/autore.h"
#include "platform/message_dialog.h"
#include "platform/shell_execute.h"
#include "platform/widgets.h"
#include "platform/windows_types.h"
#include "shellopen/shellopen.h"

namespace kovra {

namespace {

constexpr char kReadMeFileName[] = "ReadMe.txt";
// What "Info" says when the desktop could not show the read-me: the file is not
// in the working directory, or no program could open it.
constexpr char kReadMeNotFound[] = "File ReadMe.txt non trovato";
constexpr char kReadMeNotOpened[] = "Impossibile aprire ReadMe.txt";

}  // namespace

void TForm1::Info2Click() {
    const std::intptr_t result = ShellOpenFile(kReadMeFileName, "", "", SW_SHOW);
    if (result == SE_ERR_FNF) {
        ShowMessage(kReadMeNotFound);
    } else if (result <= 32) {
        ShowMessage(kReadMeNotOpened);
    }
}

void TForm1::Author1Click() {
    // A fresh dialog for each use, freed as soon as it closes.
    ShowFreshModal(this, AboutBox);
}

}  // namespace kovra
