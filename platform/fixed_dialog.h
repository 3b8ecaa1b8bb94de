// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's dialogs: a fixed border, a title bar holding only the system
// menu and the close button, and no cancel button, so Escape does nothing. The
// close box still closes them, through their close handling.

#include <QDialog>

class QKeyEvent;

namespace kovra {

class FixedDialog : public QDialog {
    Q_OBJECT
public:
    explicit FixedDialog(QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace kovra
