// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fixed_dialog.h"

#include <QKeyEvent>

namespace kovra {

FixedDialog::FixedDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {}

void FixedDialog::keyPressEvent(QKeyEvent* event) {
    // QDialog would reject the dialog, ending it without a close.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace kovra
