// SPDX-License-Identifier: GPL-3.0-or-later
// The "&Nazioni" command: the currency table, shown modally.
#include <QPointer>

#include "app/main.h"
#include "nazioni/nazioni.h"
#include "platform/widgets.h"

namespace kovra {

void TForm1::Nazioni1Click() {
    // A fresh table for every opening: it loads the rates file as it is created
    // and is gone once it closes.
    QPointer<TFormNazioni> dialog = new TFormNazioni(this);
    FormNazioni = dialog;
    ShowModal(*dialog);
    if (dialog) {
        // The wait also ends without a close when the program quits.
        dialog->SaveUnlessClosed();
        delete dialog.data();
    }
    FormNazioni = nullptr;
}

}  // namespace kovra
