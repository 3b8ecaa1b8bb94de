// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The currency table: a modal dialog with the rates of eleven currencies, from
// which the user picks the currency that the main window converts. It loads the
// rates file as it is created and saves it as it closes.

#include <QDialog>
#include <array>
#include <string>

#include "nazioni/rates_file.h"

class QAbstractButton;
class QCloseEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QToolButton;

namespace kovra {

class TFormNazioni : public QDialog {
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

    // Saves the rates when this opening ended without a close, as when the
    // program quits while the table is open; does nothing after a close.
    void SaveUnlessClosed();

    // The twelve texts in the order of the rates file, as it stores them: a box
    // the user did not change gives the bytes it was loaded from.
    RateTexts Texts() const;

    // Components, named as their objectName, in declaration order.
    QLabel* Image1;
    QLineEdit* edUsa;
    QToolButton* Dollaro;
    QLabel* Image2;
    QToolButton* Lira;
    QLineEdit* edItalia;
    QLabel* Image3;
    QToolButton* FrancoF;
    QLineEdit* edFrancia;
    QLabel* Image4;
    QToolButton* Marco;
    QLineEdit* edGerm;
    QLabel* Image5;
    QToolButton* Peseta;
    QLineEdit* edSpagna;
    QLabel* Image6;
    QToolButton* FiorinoO;
    QLineEdit* edOlanda;
    QLabel* Image7;
    QToolButton* Sterlina;
    QLineEdit* edIngh;
    QLabel* Image8;
    QToolButton* Yen;
    QLineEdit* edGiappone;
    QLabel* Image9;
    QLineEdit* edBelgio;
    QToolButton* FrancoB;
    QLabel* Image10;
    QLineEdit* edSvizzera;
    QToolButton* FrancoS;
    QLabel* Image11;
    QToolButton* Freedom;
    QLineEdit* edFree;
    QLineEdit* edFreeName;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateComponents();
    void LoadRates();
    void SaveRates();
    // Shows the twelve texts and remembers them as loaded.
    void SetTexts(const RateTexts& texts);
    // Whether a box shows something other than what it was loaded with.
    bool Changed() const;

    // The rows' controls in screen order, and the twelve edit boxes in file order.
    std::array<QLabel*, kCurrencyRowCount> images_{};
    std::array<QToolButton*, kCurrencyRowCount> buttons_{};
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
};

// The open currency table, set only while "&Nazioni" runs.
extern TFormNazioni* FormNazioni;

}  // namespace kovra
