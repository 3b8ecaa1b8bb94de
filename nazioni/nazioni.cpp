// SPDX-License-Identifier: GPL-3.0-or-later
#include "nazioni/nazioni.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QToolButton>
#include <algorithm>
#include <optional>

#include "app/amount.h"
#include "app/main.h"
#include "platform/accessibility.h"
#include "platform/application.h"
#include "platform/ascii_digits.h"
#include "platform/contrast.h"
#include "platform/display_text.h"
#include "platform/drawn_picture.h"
#include "platform/message_dialog.h"
#include "platform/textfile.h"
#include "platform/widgets.h"

namespace kovra {

TFormNazioni* FormNazioni = nullptr;

namespace {

// Rates that the last close could not write: they stay for the rest of the run,
// so that the next opening shows them and the next close tries again, with the
// lines that were changed and the file they were changed against.
struct UnsavedRates {
    RateTexts texts;
    ChangedLines changed;
    std::optional<FileStamp> seen;
};
std::optional<UnsavedRates> unsavedRates;

constexpr int kClientWidth = 206;
constexpr int kClientHeight = 375;
constexpr int kPictureLeft = 8;
constexpr int kPictureSize = 32;
constexpr int kEditLeft = 56;
constexpr int kEditWidth = 57;
constexpr int kEditHeight = 21;
constexpr int kButtonLeft = 136;
constexpr int kButtonSize = 25;
constexpr int kGlyphSize = 16;
// The greens of the rows' two tick drawings (assets/tools/make_pictures.py).
constexpr QRgb kTickGreen = qRgb(0, 100, 0);
constexpr QRgb kTickGreenOnDark = qRgb(0, 255, 0);
constexpr int kRowPitch = 32;

// The picture's top in row r (from 0); the first row sits one pixel below the
// pitch. The edit box lies 6 pixels and the button 4 pixels lower.
int RowTop(std::size_t row) {
    return row == 0 ? 1 : static_cast<int>(row) * kRowPitch;
}

// The controls of one row of the form and their names. The row's button is named
// after its currency.
struct RowControls {
    QLabel* TFormNazioni::*picture;
    const char* pictureName;
    QLineEdit* TFormNazioni::*edit;
    const char* editName;
    QToolButton* TFormNazioni::*button;
    std::string_view currency;
};

// The rows in screen order, which is the order of the currency rows.
constexpr std::array<RowControls, kCurrencyRowCount> kRowControls{{
    {&TFormNazioni::Image2, "Image2", &TFormNazioni::edItalia, "edItalia", &TFormNazioni::Lira,
     "Lira"},
    {&TFormNazioni::Image1, "Image1", &TFormNazioni::edUsa, "edUsa", &TFormNazioni::Dollaro,
     "Dollaro"},
    {&TFormNazioni::Image3, "Image3", &TFormNazioni::edFrancia, "edFrancia", &TFormNazioni::FrancoF,
     "FrancoF"},
    {&TFormNazioni::Image4, "Image4", &TFormNazioni::edGerm, "edGerm", &TFormNazioni::Marco,
     "Marco"},
    {&TFormNazioni::Image5, "Image5", &TFormNazioni::edSpagna, "edSpagna", &TFormNazioni::Peseta,
     "Peseta"},
    {&TFormNazioni::Image6, "Image6", &TFormNazioni::edOlanda, "edOlanda", &TFormNazioni::FiorinoO,
     "FiorinoO"},
    {&TFormNazioni::Image7, "Image7", &TFormNazioni::edIngh, "edIngh", &TFormNazioni::Sterlina,
     "Sterlina"},
    {&TFormNazioni::Image8, "Image8", &TFormNazioni::edGiappone, "edGiappone", &TFormNazioni::Yen,
     "Yen"},
    {&TFormNazioni::Image9, "Image9", &TFormNazioni::edBelgio, "edBelgio", &TFormNazioni::FrancoB,
     "FrancoB"},
    {&TFormNazioni::Image10, "Image10", &TFormNazioni::edSvizzera, "edSvizzera",
     &TFormNazioni::FrancoS, "FrancoS"},
    {&TFormNazioni::Image11, "Image11", &TFormNazioni::edFree, "edFree", &TFormNazioni::Freedom,
     "Freedom"},
}};

constexpr bool RowsMatchCurrencies() {
    for (std::size_t row = 0; row < kCurrencyRowCount; ++row) {
        if (kRowControls[row].currency != kCurrencyRows[row].name)
            return false;
    }
    return true;
}
static_assert(RowsMatchCurrencies(), "the form's rows follow the currency rows");

// The longest part of the free row's typed name that screen readers are given,
// and the name of the box it is typed in.
constexpr qsizetype kLongestRowName = 256;
constexpr char kFreeNameName[] = "Nome della valuta";

// The rows' screen positions in tab order: the Dollaro row comes first.
constexpr std::array<std::size_t, kCurrencyRowCount> kTabOrder{1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// The embedded picture of a row: the flag's icon under the flag file's base name.
QPixmap RowPicture(std::string_view flagFile, qreal ratio) {
    const std::string_view base = flagFile.substr(0, flagFile.rfind('.'));
    return DrawnPixmap(":/kovra/flags/" + DisplayText(base) + ".png", ratio);
}

// The rows' glyph, a green tick: dark green on a light button face, light green
// on a dark one, whichever reads better on the face.
QIcon RowGlyph(const QColor& face) {
    const bool dark =
        ContrastRatio(QColor(kTickGreenOnDark), face) > ContrastRatio(QColor(kTickGreen), face);
    return ButtonGlyph(dark ? ":/kovra/row_glyph_on_dark.bmp" : ":/kovra/row_glyph.bmp");
}

}  // namespace

TFormNazioni::TFormNazioni(QWidget* parent) : FixedDialog(parent) {
    setObjectName("FormNazioni");
    setWindowTitle("Nazioni");
    setFont(DialogFont());
    setFixedSize(kClientWidth, kClientHeight);
    CreateComponents();

    // A program that ends while the table is open keeps what was typed in it.
    ConnectHandler(qApp, &QCoreApplication::aboutToQuit, this, &TFormNazioni::SaveUnlessClosed);
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        ConnectHandler(gui, &QGuiApplication::commitDataRequest, this, &TFormNazioni::SaveRates);

    Guarded([this] { FormCreate(); });
}

TFormNazioni::~TFormNazioni() = default;

void TFormNazioni::CreateComponents() {
    const RateTexts defaults = DefaultRateTexts(CurrentSeparators().decimal);
    const QIcon glyph = RowGlyph(palette().color(QPalette::Button));
    for (std::size_t row = 0; row < kCurrencyRowCount; ++row) {
        const RowControls& controls = kRowControls[row];
        const int top = RowTop(row);

        QLabel* picture =
            Picture(this, controls.pictureName, kPictureLeft, top, kPictureSize, kPictureSize);
        const QPixmap flag = RowPicture(kCurrencyRows[row].flagFile, devicePixelRatioF());
        if (row == kFreeRow) {
            // The free row's picture is centred and stretched to the control.
            picture->setAlignment(Qt::AlignCenter);
            picture->setScaledContents(true);
        } else if (!flag.isNull()) {
            // The flags' pictures size themselves to their picture.
            picture->resize(flag.deviceIndependentSize().toSize());
        }
        picture->setPixmap(flag);

        QLineEdit* edit =
            LineEdit(this, controls.editName, kEditLeft, top + 6, kEditWidth, kEditHeight);
        edit->setText(DisplayText(defaults[row]));

        QToolButton* button = SpeedButton(this, controls.currency.data(), kButtonLeft, top + 4,
                                          kButtonSize, kButtonSize);
        button->setIcon(glyph);
        button->setIconSize(QSize(kGlyphSize, kGlyphSize));
        ConnectHandler(button, &QToolButton::clicked, this, &TFormNazioni::DollaroClick);

        // Enter in a row's rate box selects the row, for those who use no mouse.
        ConnectHandler(edit, &QLineEdit::returnPressed, this, &TFormNazioni::RateBoxReturnPressed);

        this->*controls.picture = picture;
        this->*controls.edit = edit;
        this->*controls.button = button;
        edits_[row] = edit;
        NameRow(row, QString::fromUtf8(controls.currency.data(), controls.currency.size()));
    }

    edFreeName = LineEdit(this, "edFreeName", 32, 352, 121, kEditHeight);
    edFreeName->setAccessibleName(kFreeNameName);
    ConnectHandler(edFreeName, &QLineEdit::returnPressed, this,
                   &TFormNazioni::RateBoxReturnPressed);
    ConnectHandler(edFreeName, &QLineEdit::textChanged, this, &TFormNazioni::NameFreeRow);
    edFreeName->setText(DisplayText(defaults[kFreeNameLine]));
    edits_[kFreeNameLine] = edFreeName;

    QWidget* previous = edits_[kTabOrder.front()];
    for (std::size_t i = 1; i < kTabOrder.size(); ++i) {
        setTabOrder(previous, edits_[kTabOrder[i]]);
        previous = edits_[kTabOrder[i]];
    }
    setTabOrder(previous, edFreeName);

    for (QLineEdit* edit : edits_)
        ConnectHandler(edit, &QLineEdit::textChanged, this, &TFormNazioni::PrepareDisplayLossSave);
}

void TFormNazioni::NameRow(std::size_t row, const QString& name) {
    const RowControls& controls = kRowControls[row];
    for (QWidget* control : {static_cast<QWidget*>(this->*controls.picture),
                             static_cast<QWidget*>(this->*controls.edit),
                             static_cast<QWidget*>(this->*controls.button)}) {
        control->setAccessibleName(name);
    }
}

void TFormNazioni::NameFreeRow() {
    // The free row is named after the name typed for it, or after its button
    // while no name is typed.
    const QString name = edFreeName->text();
    NameRow(kFreeRow, name.isEmpty() ? DisplayText(kCurrencyRows[kFreeRow].name)
                                     : name.left(kLongestRowName));
}

std::string TFormNazioni::StoredText(std::size_t line) const {
    const QString text = edits_[line]->text();
    // A box the user did not change keeps the bytes it was loaded from.
    return text == loaded_[line].shown ? loaded_[line].bytes : text.toStdString();
}

RateTexts TFormNazioni::Texts() const {
    RateTexts texts;
    for (std::size_t line = 0; line < kRatesLineCount; ++line)
        texts[line] = StoredText(line);
    return texts;
}

void TFormNazioni::SetTexts(const RateTexts& texts) {
    for (std::size_t line = 0; line < kRatesLineCount; ++line) {
        edits_[line]->setText(DisplayText(texts[line]));
        loaded_[line] = {edits_[line]->text(), texts[line]};
    }
}

ChangedLines TFormNazioni::LinesChanged() const {
    ChangedLines changed{};
    for (std::size_t line = 0; line < kRatesLineCount; ++line)
        changed[line] = changedBefore_[line] || edits_[line]->text() != loaded_[line].shown;
    return changed;
}

// --- Events ------------------------------------------------------------------

void TFormNazioni::FormCreate() {
    LoadRates();
    PrepareDisplayLossSave();
}

void TFormNazioni::FormClose() {
    PrepareDisplayLossSave();
    SaveRates();
}

void TFormNazioni::SaveUnlessClosed() {
    if (closed_)
        return;
    closed_ = true;
    Guarded([this] { FormClose(); });
}

void TFormNazioni::closeEvent(QCloseEvent* event) {
    // Every close saves the rates. A file that cannot be created is reported and
    // the dialog closes, keeping what was typed for the next opening and the next
    // close. A save that fails part-way (a full disk) keeps the dialog open, so
    // the user sees that nothing was saved.
    closed_ = true;
    if (!Guarded([this] { FormClose(); })) {
        // Still open: the program's end tries the save again.
        closed_ = false;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFormNazioni::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CenterOnScreen(this);
}

// --- Selection ---------------------------------------------------------------

void TFormNazioni::DollaroClick(QAbstractButton* sender) {
    const std::string buttonName = sender->objectName().toStdString();
    std::size_t row = 0;
    while (row < kCurrencyRowCount && kCurrencyRows[row].name != buttonName)
        ++row;
    if (row == kCurrencyRowCount || Form1 == nullptr)
        return;
    const CurrencyRow& currency = kCurrencyRows[row];
    QLineEdit* edit = edits_[row];
    edit->setFocus();

    // The rate is read before anything changes: a text that is no valid rate
    // leaves the selection, the main window and the settings file as they were.
    const std::string rateText = edit->text().toStdString();
    const Real48 rate = ToReal48(ParseAmount(WithAsciiDigits(edit->text()).toStdString()));

    TForm1& form = *Form1;
    // The free row's name as stored: a name read from the rates file and left as
    // it was keeps its bytes.
    form.MoneyName = row == kFreeRow ? StoredText(kFreeNameLine) : std::string(currency.name);
    form.Rate = rate;
    SetCaption(form.Label3, rateText);
    form.FlagFile = std::string(currency.flagFile);
    // A flag that cannot be loaded is reported there and leaves no flag shown;
    // the selection goes on.
    form.LoadFlag();
    // The labels keep their direction; the pictures go back to their places
    // towards Euro.
    form.ShowSelection(form.LabelDirection(), Direction::ToEuro);
    // Saved once the window shows the whole selection, so that a save that fails
    // (reported by the error box) cannot leave the selection half shown.
    form.SaveSettings();
    // The new currency and its rate, as the main window now shows them.
    Announce(this, DisplayText(form.MoneyName) + QStringLiteral(", ") + form.Label4->text() + u' ' +
                       DisplayText(rateText));
}

void TFormNazioni::RateBoxReturnPressed(QLineEdit* sender) {
    const auto box = std::find(edits_.begin(), edits_.end(), sender);
    if (box == edits_.end())
        return;
    const std::size_t line = static_cast<std::size_t>(box - edits_.begin());
    DollaroClick(this->*kRowControls[line == kFreeNameLine ? kFreeRow : line].button);
}

// --- Rates file --------------------------------------------------------------

void TFormNazioni::LoadRates() {
    if (unsavedRates) {
        SetTexts(unsavedRates->texts);
        changedBefore_ = unsavedRates->changed;
        seen_ = unsavedRates->seen;
        return;
    }
    RateTexts texts = Texts();
    // Until the file has been read whole, a close must not write over it.
    keepFile_ = true;
    std::optional<OpenFailure> failure;
    FileStamp stamp;
    try {
        failure = LoadRatesFile(kRatesFileName, texts, &stamp);
    } catch (...) {
        // The lines read before a read error keep their texts.
        SetTexts(texts);
        throw;
    }
    SetTexts(texts);
    // A file that is not there is made by the close; one that exists but could
    // not be opened stays the user's.
    keepFile_ = failure == OpenFailure::Unavailable;
    if (!keepFile_)
        seen_ = stamp;
    if (failure)
        ShowMessage(kRatesNotFound);
}

bool TFormNazioni::KeepsFile() const {
    // The rates in a file that could not be read are never replaced by texts the
    // user did not write.
    const ChangedLines changed = LinesChanged();
    return keepFile_ && std::find(changed.begin(), changed.end(), true) == changed.end();
}

void TFormNazioni::PrepareDisplayLossSave() {
    // The save may run on any thread, as the process ends: it holds the texts
    // themselves, and shows nothing, since no window can be shown any more.
    if (closed_ || KeepsFile()) {
        displayLoss_.Set(nullptr);
        return;
    }
    displayLoss_.Set([texts = Texts(), changed = LinesChanged(), seen = seen_] {
        try {
            SaveRatesFile(kRatesFileName, texts, changed, seen);
        } catch (...) {
        }
    });
}

void TFormNazioni::SaveRates() {
    if (KeepsFile())
        return;
    const RateTexts texts = Texts();
    const ChangedLines changed = LinesChanged();
    // Kept until they are safely on disk.
    unsavedRates = {texts, changed, seen_};
    if (!SaveRatesFile(kRatesFileName, texts, changed, seen_)) {
        ShowMessage(kRatesNotFound);
        return;
    }
    unsavedRates.reset();
}

}  // namespace kovra
