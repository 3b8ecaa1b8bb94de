// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The about dialog: the program's name and version, its picture and the makers'
// contact details. Its only behaviour is the OK button; Escape does not close it.

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace kovra {

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    ~TAboutBox() override;

    // Components, named as their objectName.
    QFrame* Panel1;
    QLabel* ProgramIcon;
    QLabel* Copyright;
    QPushButton* OKButton;
    QLabel* StaticText1;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

// The open about dialog, set by the "About" command while the dialog exists.
extern TAboutBox* AboutBox;

}  // namespace kovra
