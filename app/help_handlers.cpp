// SPDX-License-Identifier: GPL-3.0-or-later
// The "?" menu: the about dialog and the read-me file.
#include <QPointer>

#include "app/main.h"
#include "autore/autore.h"
#include "platform/widgets.h"
#include "platform/windows_types.h"
#include "shellopen/shellopen.h"

namespace kovra {

void TForm1::Info2Click() {
    // Whether the desktop could open the file or not, the program says nothing.
    ShellOpenFile("ReadMe.txt", "", "", SW_SHOW);
}

void TForm1::Author1Click() {
    // A fresh dialog for each use, freed as soon as it closes. The guard covers a
    // dialog destroyed with its parent while it was shown.
    QPointer<TAboutBox> box = new TAboutBox(this);
    AboutBox = box;
    ShowModal(*box);
    delete box.data();
    AboutBox = nullptr;
}

}  // namespace kovra
