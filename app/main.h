// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The main window: keypad calculator, conversion buttons, the selected currency
// and the menus. Its handlers read and write widgets and delegate the work to
// plain units (calculator, conversion, settings file).

#include <QMainWindow>
#include <string>

#include "app/calculator.h"
#include "app/conversion.h"
#include "app/settings.h"

class QAbstractButton;
class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QSpinBox;
class QToolButton;

namespace kovra {

class TTrayIcon;

class TForm1 : public QMainWindow, public Selection {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Window as a whole.
    void FormCreate();
    void FormActivate();
    void FormKeyPress(char key);
    void UpDown1Click();
    void Exit1Click();

    // Settings file.
    void LoadSettings();
    void SaveSettings();

    // Calculator keypad.
    void SBOneClick(QAbstractButton* sender);
    void SpeedButton11Click();
    void SBPiuClick(QAbstractButton* sender);
    void SBUgualeClick();

    // Conversion.
    void SBConvClick();
    void sbConv1Click();

    // Menu commands.
    void Nazioni1Click();
    void SysTray1Click();
    void Visualizza1Click();
    void Chiudi1Click();
    void Info2Click();
    void Author1Click();

    // Shows the regional decimal separator on the keypad's decimal key.
    void ApplySeparators();
    // Loads bandiera from FlagFile. An empty name means no flag; a picture that
    // cannot be loaded is reported in the error box and leaves no flag shown.
    void LoadFlag();
    // Takes the icon out of the notification area when it is shown.
    void RemoveTrayIcon();

    const Calculator& Calc() const { return calculator_; }

    // Components, named as their objectName.
    QToolButton* SpeedButton14;
    QFrame* Bevel1;
    QToolButton *SBOne, *SpeedButton2, *SpeedButton1, *SpeedButton4, *SpeedButton5, *SpeedButton6,
        *SpeedButton3, *SpeedButton7, *SpeedButton8, *SpeedButton9, *SpeedButton10, *SpeedButton11;
    QLabel *Label1, *Label2, *Label3, *Label4;
    QToolButton *SBPiu, *SBMeno, *SBDiv, *SBPer, *SpeedButton20, *SpeedButton21, *SBUguale;
    QLabel* bandiera;
    QLabel* Label5;
    QToolButton* sbConv;
    QLabel* imEuro;
    QToolButton* sbConv1;
    QLabel *stDisplay, *stDisplay1;
    QLineEdit* edDecimali;
    QSpinBox* UpDown1;
    QMenuBar* MainMenu1;
    QMenu* Main1;
    QAction *Nazioni1, *SysTray1, *Exit1;
    QMenu* Info1;
    QAction *Info2, *Author1;
    TTrayIcon* TrayIcon1;
    QMenu* pop;
    QAction *Visualizza1, *Chiudi1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateComponents();
    // Runs handler, through the error guard, when button is clicked.
    void OnClick(QAbstractButton* button, void (TForm1::*handler)());
    void OnClick(QAbstractButton* button, void (TForm1::*handler)(QAbstractButton*));
    void CreateMenus();
    void CreateTrayIcon();
    void Convert(Direction direction);
    std::string UpperDisplay() const;
    void SetUpperDisplay(const std::string& text);

    Calculator calculator_;
    bool activated_ = false;
};

// The one main window, set while it exists.
extern TForm1* Form1;

}  // namespace kovra
