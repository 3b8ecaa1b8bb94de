// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The main window TForm1 and the program's selection state.
//
// The window holds a keypad calculator (keypad.cpp: one table of keys, their
// handlers and the keyboard), two conversion buttons between the selected
// currency and Euro (conversion_handlers.cpp, which also shows the selection and
// the direction of conversion), copying a result to the clipboard
// (copy_handlers.cpp), the decimals spinner, and the menus: "&Nazioni"
// opens the currency table (currency_handlers.cpp), "SysTray" hides the window
// behind the tray icon (tray_handlers.cpp), "Info" and "About" are in
// help_handlers.cpp. The selection (Rate, MoneyName, Decimals, FlagFile) lives in
// the settings file money.vlt, loaded when the window is created and saved by
// "&Exit" and by each choice in the currency table.
//
// Handlers read and write widgets and leave the work to plain units (amount,
// calculator, conversion, settings); each runs through the error guard, which
// shows an error in the error box and lets the program run on.

#include <QMainWindow>
#include <initializer_list>
#include <string>

#include "app/calculator.h"
#include "app/conversion.h"
#include "app/settings.h"
#include "platform/entry_display.h"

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

    // Calculator keypad; each handler gets the key clicked.
    void SBOneClick(QAbstractButton* sender);
    void SpeedButton11Click(QAbstractButton* sender);
    void SBPiuClick(QAbstractButton* sender);
    void SBUgualeClick(QAbstractButton* sender);

    // Conversion.
    void SBConvClick();
    void sbConv1Click();

    // Copying a result to the clipboard: Ctrl+C, and "Copia" in a display's
    // context menu (the sender is that menu's item).
    void CopyResultClick();
    void CopiaClick(QAction* sender);

    // Menu commands.
    void Nazioni1Click();
    void SysTray1Click();
    void Visualizza1Click();
    void Chiudi1Click();
    void Info2Click();
    void Author1Click();

    // Shows MoneyName and a direction of conversion: the name on the currency's
    // label (Label1 towards Euro, Label2 from Euro) and "Euro" on the other, both
    // conversion captions, and the flag and the Euro picture at their places for
    // the pictures' direction.
    void ShowSelection(Direction labels, Direction pictures);
    // The direction the labels show: from Euro while Label1 reads "Euro".
    Direction LabelDirection() const;

    // Shows the regional decimal separator on the keypad's decimal key.
    void ApplySeparators();
    // Loads bandiera from FlagFile, within its 32 x 32 place. An empty name means no
    // flag; a picture that cannot be loaded is reported in the error box and leaves
    // no flag shown.
    void LoadFlag();
    // Takes the icon out of the notification area when it is shown.
    void RemoveTrayIcon();
    // The notification area went away or came back.
    void NotificationAreaChanged();

    // Components, named as their objectName.
    QToolButton* SpeedButton14 = nullptr;
    QFrame* Bevel1 = nullptr;
    QToolButton *SBOne = nullptr, *SpeedButton2 = nullptr, *SpeedButton1 = nullptr,
                *SpeedButton4 = nullptr, *SpeedButton5 = nullptr, *SpeedButton6 = nullptr,
                *SpeedButton3 = nullptr, *SpeedButton7 = nullptr, *SpeedButton8 = nullptr,
                *SpeedButton9 = nullptr, *SpeedButton10 = nullptr, *SpeedButton11 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr;
    QToolButton *SBPiu = nullptr, *SBMeno = nullptr, *SBDiv = nullptr, *SBPer = nullptr,
                *SpeedButton20 = nullptr, *SpeedButton21 = nullptr, *SBUguale = nullptr;
    QLabel* bandiera = nullptr;
    QLabel* Label5 = nullptr;
    QToolButton* sbConv = nullptr;
    QLabel* imEuro = nullptr;
    QToolButton* sbConv1 = nullptr;
    QLabel *stDisplay = nullptr, *stDisplay1 = nullptr;
    QLineEdit* edDecimali = nullptr;
    QSpinBox* UpDown1 = nullptr;
    QMenuBar* MainMenu1 = nullptr;
    QMenu* Main1 = nullptr;
    QAction *Nazioni1 = nullptr, *SysTray1 = nullptr, *Exit1 = nullptr;
    QMenu* Info1 = nullptr;
    QAction *Info2 = nullptr, *Author1 = nullptr;
    TTrayIcon* TrayIcon1 = nullptr;
    QMenu* pop = nullptr;
    QAction *Visualizza1 = nullptr, *Chiudi1 = nullptr;
    QAction* copyResult = nullptr;  // Ctrl+C

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateComponents();
    void CreateKeypad(QWidget* client);
    void CreateMenus();
    void CreateCopyCommands();
    void CreateTrayIcon();
    void Convert(Direction direction);

    // Has a screen reader speak the displays' new texts, each after its name.
    void AnnounceDisplays(std::initializer_list<const QLabel*> displays);

    Calculator calculator_;
    EntryDisplay upperDisplay_;  // stDisplay's text
    EntryDisplay lowerDisplay_;  // stDisplay1's text
    bool activated_ = false;
    // money.vlt exists but could not be read at start, and no currency has been
    // saved since: "&Exit" leaves it alone.
    bool settingsFileKept_ = false;
    // money.vlt as this run last read or wrote it.
    SettingsSeen settingsSeen_;
};

// The one main window, set while it exists.
extern TForm1* Form1;

}  // namespace kovra
