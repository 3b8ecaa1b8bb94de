// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's keypad, built from one table, and the keyboard, which acts
// through the same table: captions go to the calculator, texts come back.

#include <QAbstractButton>
#include <QLabel>
#include <QToolButton>
#include <string_view>

#include "app/main.h"
#include "platform/message_dialog.h"
#include "platform/widgets.h"

namespace kovra {

namespace {

constexpr char kNoDivision[] = "No Poss.";
constexpr int kKeySize = 25;

// One key of the keypad: its component, place and caption, the handler its
// click runs, and the characters typed on the keyboard that act as a click on it.
struct KeypadKey {
    QToolButton* TForm1::*button;
    const char* name;
    int left;
    int top;
    const char* caption;
    void (TForm1::*handler)(QAbstractButton* sender);
    std::string_view typed;
};

// Row by row: "1" "2" "3" "+" / "4" "5" "6" "-" / "7" "8" "9" "/" / "0" "," "C" "*"
// / "00" "000" "=". The decimal key shows the regional separator (ApplySeparators);
// both "." and "," typed enter it.
constexpr KeypadKey kKeypad[] = {
    {&TForm1::SBOne, "SBOne", 32, 56, "1", &TForm1::SBOneClick, "1"},
    {&TForm1::SpeedButton2, "SpeedButton2", 56, 56, "2", &TForm1::SBOneClick, "2"},
    {&TForm1::SpeedButton1, "SpeedButton1", 80, 56, "3", &TForm1::SBOneClick, "3"},
    {&TForm1::SBPiu, "SBPiu", 112, 56, "+", &TForm1::SBPiuClick, "+"},
    {&TForm1::SpeedButton4, "SpeedButton4", 32, 80, "4", &TForm1::SBOneClick, "4"},
    {&TForm1::SpeedButton5, "SpeedButton5", 56, 80, "5", &TForm1::SBOneClick, "5"},
    {&TForm1::SpeedButton6, "SpeedButton6", 80, 80, "6", &TForm1::SBOneClick, "6"},
    {&TForm1::SBMeno, "SBMeno", 112, 80, "-", &TForm1::SBPiuClick, "-"},
    {&TForm1::SpeedButton3, "SpeedButton3", 32, 104, "7", &TForm1::SBOneClick, "7"},
    {&TForm1::SpeedButton7, "SpeedButton7", 56, 104, "8", &TForm1::SBOneClick, "8"},
    {&TForm1::SpeedButton8, "SpeedButton8", 80, 104, "9", &TForm1::SBOneClick, "9"},
    {&TForm1::SBDiv, "SBDiv", 112, 104, "/", &TForm1::SBPiuClick, "/"},
    {&TForm1::SpeedButton9, "SpeedButton9", 32, 128, "0", &TForm1::SBOneClick, "0"},
    {&TForm1::SpeedButton10, "SpeedButton10", 56, 128, ",", &TForm1::SBOneClick, ".,"},
    {&TForm1::SpeedButton11, "SpeedButton11", 80, 128, "C", &TForm1::SpeedButton11Click, ""},
    {&TForm1::SBPer, "SBPer", 112, 128, "*", &TForm1::SBPiuClick, "*"},
    {&TForm1::SpeedButton20, "SpeedButton20", 32, 152, "00", &TForm1::SBOneClick, ""},
    {&TForm1::SpeedButton21, "SpeedButton21", 56, 152, "000", &TForm1::SBOneClick, ""},
    {&TForm1::SBUguale, "SBUguale", 80, 152, "=", &TForm1::SBUgualeClick, "\r"},
};

}  // namespace

void TForm1::CreateKeypad(QWidget* client) {
    for (const KeypadKey& key : kKeypad) {
        QToolButton* button =
            SpeedButton(client, key.name, key.left, key.top, kKeySize, kKeySize, key.caption);
        ConnectHandler(button, &QToolButton::clicked, this, key.handler);
        this->*key.button = button;
    }
}

void TForm1::FormKeyPress(char key) {
    for (const KeypadKey& entry : kKeypad) {
        if (entry.typed.find(key) != std::string_view::npos) {
            (this->*entry.handler)(this->*entry.button);
            return;
        }
    }
}

void TForm1::SBOneClick(QAbstractButton* sender) {
    const std::string caption = Caption(sender);
    upperDisplay_.Append(
        [&caption](std::string& display) { Calculator::Append(display, caption); });
}

void TForm1::SpeedButton11Click(QAbstractButton*) {
    // Emptied by setting no text rather than by clear(): clear() also drops the
    // text machinery a label that takes the focus keeps, and the next key
    // would build it anew.
    upperDisplay_.SetText({});
    lowerDisplay_.SetText({});
    AnnounceDisplays({stDisplay, stDisplay1});
}

void TForm1::SBPiuClick(QAbstractButton* sender) {
    std::string display = upperDisplay_.Text();
    const Calculator::Outcome outcome = calculator_.Operator(display, Caption(sender));
    upperDisplay_.SetText(display);
    AnnounceDisplays({stDisplay});
    if (outcome == Calculator::Outcome::DivisionImpossible)
        ShowMessage(kNoDivision);
}

void TForm1::SBUgualeClick(QAbstractButton*) {
    std::string display = upperDisplay_.Text();
    const Calculator::Outcome outcome = calculator_.Equals(display);
    upperDisplay_.SetText(display);
    AnnounceDisplays({stDisplay});
    if (outcome == Calculator::Outcome::DivisionImpossible)
        ShowMessage(kNoDivision);
}

}  // namespace kovra
