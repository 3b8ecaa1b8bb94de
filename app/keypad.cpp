// SPDX-License-Identifier: GPL-3.0-or-later
// The keypad and the keyboard: captions go to the calculator, texts come back.

#include <QAbstractButton>
#include <QLabel>
#include <QToolButton>

#include "app/main.h"
#include "platform/message_dialog.h"

namespace kovra {

namespace {

constexpr char kNoDivision[] = "No Poss.";

std::string CaptionOf(const QAbstractButton* button) {
    return button->text().toStdString();
}

}  // namespace

void TForm1::SBOneClick(QAbstractButton* sender) {
    std::string display = UpperDisplay();
    Calculator::Append(display, CaptionOf(sender));
    SetUpperDisplay(display);
}

void TForm1::SpeedButton11Click() {
    stDisplay->clear();
    stDisplay1->clear();
}

void TForm1::SBPiuClick(QAbstractButton* sender) {
    std::string display = UpperDisplay();
    const Calculator::Outcome outcome = calculator_.Operator(display, CaptionOf(sender));
    SetUpperDisplay(display);
    if (outcome == Calculator::Outcome::DivisionImpossible)
        ShowMessage(kNoDivision);
}

void TForm1::SBUgualeClick() {
    std::string display = UpperDisplay();
    const Calculator::Outcome outcome = calculator_.Equals(display);
    SetUpperDisplay(display);
    if (outcome == Calculator::Outcome::DivisionImpossible)
        ShowMessage(kNoDivision);
}

void TForm1::FormKeyPress(char key) {
    if (key >= '0' && key <= '9') {
        SetUpperDisplay(UpperDisplay() + key);
    } else if (key == '.' || key == ',') {
        // Both keys type the regional decimal separator, as the keypad's key does.
        SBOneClick(SpeedButton10);
    } else if (key == '+') {
        SBPiuClick(SBPiu);
    } else if (key == '-') {
        SBPiuClick(SBMeno);
    } else if (key == '*') {
        SBPiuClick(SBPer);
    } else if (key == '/') {
        SBPiuClick(SBDiv);
    } else if (key == '\r') {
        SBUgualeClick();
    }
}

}  // namespace kovra
