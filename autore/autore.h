// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The about dialog: the program's name and version, its picture and the makers'
// contact details. Its only behaviour is the OK button; Escape does not close it.

#include "platform/fixed_dialog.h"

class QFrame;
class QLabel;
class QPushButton;

namespace kovra {

class TAboutBox : public FixedDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    // Components, named as their objectName.
    QFrame* Panel1 = nullptr;
    QLabel* ProgramIcon = nullptr;
    QLabel* Copyright = nullptr;
    QPushButton* OKButton = nullptr;
    QLabel* StaticText1 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr,
           *Label5 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

// The open about dialog, set by the "About" command while the dialog exists.
extern TAboutBox* AboutBox;

}  // namespace kovra
