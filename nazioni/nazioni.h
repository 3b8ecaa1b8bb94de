// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The currency table: a modal dialog with the rates of eleven currencies, from
// which the user picks the currency that the main window converts. It loads the
// rates file as it is created and saves it as it closes.

#include <array>
#include <optional>
#include <string>

#include "nazioni/rates_file.h"
#include "platform/display_loss.h"
#include "platform/fixed_dialog.h"

class QAbstractButton;
class QCloseEvent;
class QLabel;
class QLineEdit;
class QShowEvent;
class QToolButton;

namespace kovra {

class TFormNazioni : public FixedDialog {
    Q_OBJECT
public:
    explicit TFormNazioni(QWidget* parent = nullptr);
    ~TFormNazioni() override;

    // Event handlers.
    void FormCreate();
    void FormClose();
    // Selects the row of the clicked button: its name, rate and flag become the
    // main window's selection, and the settings file is saved.
    void DollaroClick(QAbstractButton* sender);
    // Enter in a rate box, or in the free row's name, selects its row.
    void RateBoxReturnPressed(QLineEdit* sender);

    // Saves the rates when this opening ended without a close, as when the
    // program quits while the table is open; does nothing after a close.
    void SaveUnlessClosed();

    // The twelve texts in the order of the rates file, as it stores them: a box
    // the user did not change gives the bytes it was loaded from.
    RateTexts Texts() const;
    // One line of those texts.
    std::string StoredText(std::size_t line) const;

    // Components, named as their objectName, in declaration order.
    QLabel* Image1 = nullptr;
    QLineEdit* edUsa = nullptr;
    QToolButton* Dollaro = nullptr;
    QLabel* Image2 = nullptr;
    QToolButton* Lira = nullptr;
    QLineEdit* edItalia = nullptr;
    QLabel* Image3 = nullptr;
    QToolButton* FrancoF = nullptr;
    QLineEdit* edFrancia = nullptr;
    QLabel* Image4 = nullptr;
    QToolButton* Marco = nullptr;
    QLineEdit* edGerm = nullptr;
    QLabel* Image5 = nullptr;
    QToolButton* Peseta = nullptr;
    QLineEdit* edSpagna = nullptr;
    QLabel* Image6 = nullptr;
    QToolButton* FiorinoO = nullptr;
    QLineEdit* edOlanda = nullptr;
    QLabel* Image7 = nullptr;
    QToolButton* Sterlina = nullptr;
    QLineEdit* edIngh = nullptr;
    QLabel* Image8 = nullptr;
    QToolButton* Yen = nullptr;
    QLineEdit* edGiappone = nullptr;
    QLabel* Image9 = nullptr;
    QLineEdit* edBelgio = nullptr;
    QToolButton* FrancoB = nullptr;
    QLabel* Image10 = nullptr;
    QLineEdit* edSvizzera = nullptr;
    QToolButton* FrancoS = nullptr;
    QLabel* Image11 = nullptr;
    QToolButton* Freedom = nullptr;
    QLineEdit* edFree = nullptr;
    QLineEdit* edFreeName = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateComponents();
    void LoadRates();
    void SaveRates();
    // Whether a close leaves the rates file alone.
    bool KeepsFile() const;
    // Makes ready the save that runs if the program ends because the display
    // server went away: what a close would save now, nothing after a close.
    void PrepareDisplayLossSave();
    // Shows the twelve texts and remembers them as loaded.
    void SetTexts(const RateTexts& texts);
    // Which boxes show something other than what they were loaded with, or
    // were changed before the last close that could not save them.
    ChangedLines LinesChanged() const;
    // Names a row's picture, rate box and button for screen readers.
    void NameRow(std::size_t row, const QString& name);
    void NameFreeRow();

    // The twelve edit boxes in file order.
    std::array<QLineEdit*, kRatesLineCount> edits_{};
    bool closed_ = false;
    // Each box's text as it showed when loaded, and the bytes it was loaded from.
    struct LoadedText {
        QString shown;
        std::string bytes;
    };
    std::array<LoadedText, kRatesLineCount> loaded_{};
    // The rates file exists but was not read whole: a close replaces it only
    // when the user changed a box.
    bool keepFile_ = false;
    ChangedLines changedBefore_{};
    // The rates file as this opening read it; nothing when it could not be read.
    std::optional<FileStamp> seen_;
    DisplayLossWork displayLoss_;
};

// The open currency table, set only while "&Nazioni" runs.
extern TFormNazioni* FormNazioni;

// Saves the rates that a close of the table could not save (another program
// held the file too long, it could not be created), while no table is open;
// the file's message when it still cannot. The program's end calls it.
void SaveUnsavedRates();

}  // namespace kovra
