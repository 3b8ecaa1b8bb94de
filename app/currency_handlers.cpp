// SPDX-License-Identifier: GPL-3.0-or-later
// The "&Nazioni" command: the currency table, shown modally.
#include "app/main.h"
#include "nazioni/nazioni.h"
#include "platform/widgets.h"

namespace kovra {

void TForm1::Nazioni1Click() {
    // A fresh table for every opening: it loads the rates file as it is created
    // and is gone once it closes.
    ShowFreshModal(this, FormNazioni, &TFormNazioni::SaveUnlessClosed);
}

}  // namespace kovra
