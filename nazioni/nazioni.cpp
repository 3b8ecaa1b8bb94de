// SPDX-License-Identifier: GPL-3.0-or-later
#include "nazioni/nazioni.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSessionManager>
#include <QToolButton>
#include <optional>

#include "app/amount.h"
#include "app/main.h"
#include "platform/application.h"
#include "platform/display_text.h"
#include "platform/message_dialog.h"
#include "platform/textfile.h"
#include "platform/widgets.h"

namespace kovra {

TFormNazioni* FormNazioni = nullptr;

namespace {

// Rates that the last close could not write: they stay for the rest of the run,
// so that the next opening shows them and the next close tries again.
std::optional<RateTexts> unsavedRates;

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
constexpr int kRowPitch = 32;

// The picture's top in row r (from 0); the first row sits one pixel below the
// pitch. The edit box lies 6 pixels and the button 4 pixels lower.
int RowTop(std::size_t row) {
    return row == 0 ? 1 : static_cast<int>(row) * kRowPitch;
}

// The row controls of the form, in screen order.
struct RowMembers {
    QLabel* TFormNazioni::*image;
    QLineEdit* TFormNazioni::*edit;
    QToolButton* TFormNazioni::*button;
};

constexpr std::array<RowMembers, kCurrencyRowCount> kRowMembers{{
    {&TFormNazioni::Image2, &TFormNazioni::edItalia, &TFormNazioni::Lira},
    {&TFormNazioni::Image1, &TFormNazioni::edUsa, &TFormNazioni::Dollaro},
    {&TFormNazioni::Image3, &TFormNazioni::edFrancia, &TFormNazioni::FrancoF},
    {&TFormNazioni::Image4, &TFormNazioni::edGerm, &TFormNazioni::Marco},
    {&TFormNazioni::Image5, &TFormNazioni::edSpagna, &TFormNazioni::Peseta},
    {&TFormNazioni::Image6, &TFormNazioni::edOlanda, &TFormNazioni::FiorinoO},
    {&TFormNazioni::Image7, &TFormNazioni::edIngh, &TFormNazioni::Sterlina},
    {&TFormNazioni::Image8, &TFormNazioni::edGiappone, &TFormNazioni::Yen},
    {&TFormNazioni::Image9, &TFormNazioni::edBelgio, &TFormNazioni::FrancoB},
    {&TFormNazioni::Image10, &TFormNazioni::edSvizzera, &TFormNazioni::FrancoS},
    {&TFormNazioni::Image11, &TFormNazioni::edFree, &TFormNazioni::Freedom},
}};

// The rows' screen positions in tab order: the Dollaro row comes first.
constexpr std::array<std::size_t, kCurrencyRowCount> kTabOrder{1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10};

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The embedded picture of a row: the flag's icon under the flag file's base name.
QPixmap RowPicture(std::string_view flagFile) {
    const std::string_view base = flagFile.substr(0, flagFile.rfind('.'));
    return QPixmap(":/kovra/flags/" + ToQString(base) + ".png");
}

}  // namespace

TFormNazioni::TFormNazioni(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName("FormNazioni");
    setWindowTitle("Nazioni");
    setFont(DialogFont());
    setFixedSize(kClientWidth, kClientHeight);
    CreateComponents();
    CenterOnScreen(this);

    // A program that ends while the table is open keeps what was typed in it.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { SaveUnlessClosed(); });
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager&) { Guarded([this] { SaveRates(); }); });
    }

    Guarded([this] { FormCreate(); });
}

TFormNazioni::~TFormNazioni() = default;

void TFormNazioni::CreateComponents() {
    const RateTexts defaults = DefaultRateTexts(CurrentSeparators().decimal);
    const QIcon glyph = ButtonGlyph(":/kovra/row_glyph.bmp");
    for (std::size_t row = 0; row < kCurrencyRowCount; ++row) {
        const CurrencyRow& currency = kCurrencyRows[row];
        const int top = RowTop(row);

        auto* image = new QLabel(this);
        image->setObjectName(ToQString(currency.image));
        image->setGeometry(kPictureLeft, top, kPictureSize, kPictureSize);
        const QPixmap picture = RowPicture(currency.flagFile);
        if (row == kFreeRow) {
            // The free row's picture is centred and stretched to the control.
            image->setAlignment(Qt::AlignCenter);
            image->setScaledContents(true);
        } else if (!picture.isNull()) {
            // The flags' pictures size themselves to their picture.
            image->resize(picture.size());
        }
        image->setPixmap(picture);

        auto* edit = new QLineEdit(this);
        edit->setObjectName(ToQString(currency.edit));
        edit->setGeometry(kEditLeft, top + 6, kEditWidth, kEditHeight);
        edit->setText(ToQString(defaults[row]));

        auto* button = new QToolButton(this);
        button->setObjectName(ToQString(currency.button));
        button->setGeometry(kButtonLeft, top + 4, kButtonSize, kButtonSize);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIcon(glyph);
        button->setIconSize(QSize(kGlyphSize, kGlyphSize));
        connect(button, &QToolButton::clicked, this,
                [this, button] { Guarded([this, button] { DollaroClick(button); }); });

        this->*kRowMembers[row].image = image;
        this->*kRowMembers[row].edit = edit;
        this->*kRowMembers[row].button = button;
        images_[row] = image;
        buttons_[row] = button;
        edits_[row] = edit;
    }

    edFreeName = new QLineEdit(this);
    edFreeName->setObjectName(kFreeNameEdit);
    edFreeName->setGeometry(32, 352, 121, kEditHeight);
    edFreeName->setText(ToQString(defaults[kFreeNameLine]));
    edits_[kFreeNameLine] = edFreeName;

    QWidget* previous = edits_[kTabOrder.front()];
    for (std::size_t i = 1; i < kTabOrder.size(); ++i) {
        setTabOrder(previous, edits_[kTabOrder[i]]);
        previous = edits_[kTabOrder[i]];
    }
    setTabOrder(previous, edFreeName);
}

RateTexts TFormNazioni::Texts() const {
    RateTexts texts;
    for (std::size_t line = 0; line < kRatesLineCount; ++line) {
        const QString text = edits_[line]->text();
        // A box the user did not change keeps the bytes it was loaded from.
        texts[line] = text == loaded_[line].shown ? loaded_[line].bytes : text.toStdString();
    }
    return texts;
}

void TFormNazioni::SetTexts(const RateTexts& texts) {
    for (std::size_t line = 0; line < kRatesLineCount; ++line) {
        edits_[line]->setText(DisplayText(texts[line]));
        loaded_[line] = {edits_[line]->text(), texts[line]};
    }
}

bool TFormNazioni::Changed() const {
    for (std::size_t line = 0; line < kRatesLineCount; ++line) {
        if (edits_[line]->text() != loaded_[line].shown)
            return true;
    }
    return false;
}

// --- Events ------------------------------------------------------------------

void TFormNazioni::FormCreate() {
    LoadRates();
}

void TFormNazioni::FormClose() {
    SaveRates();
}

void TFormNazioni::SaveUnlessClosed() {
    if (closed_)
        return;
    closed_ = true;
    Guarded([this] { FormClose(); });
}

void TFormNazioni::closeEvent(QCloseEvent* event) {
    // Every close saves the rates. When the save fails, the dialog closes all the
    // same: what was typed is kept for the next opening and the next close.
    closed_ = true;
    Guarded([this] { FormClose(); });
    QDialog::closeEvent(event);
}

void TFormNazioni::keyPressEvent(QKeyEvent* event) {
    // The table closes only through its title bar, which saves the rates; Escape
    // would end it without a close.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// --- Selection ---------------------------------------------------------------

void TFormNazioni::DollaroClick(QAbstractButton* sender) {
    const std::string buttonName = sender->objectName().toStdString();
    std::size_t row = 0;
    while (row < kCurrencyRowCount && kCurrencyRows[row].button != buttonName)
        ++row;
    if (row == kCurrencyRowCount || Form1 == nullptr)
        return;
    const CurrencyRow& currency = kCurrencyRows[row];
    QLineEdit* edit = edits_[row];
    edit->setFocus();

    // The rate is read before anything changes: a text that is no valid rate
    // leaves the selection, the main window and the settings file as they were.
    const std::string rateText = edit->text().toStdString();
    const Real48 rate = ToReal48(ParseAmount(rateText));
    const std::string name =
        row == kFreeRow ? edFreeName->text().toStdString() : std::string(currency.button);

    TForm1& form = *Form1;
    form.MoneyName = name;
    // Label1 reads "Euro" while the main window converts from Euro; the
    // currency's label is then Label2.
    SetCaption(Caption(form.Label1) == "Euro" ? form.Label2 : form.Label1, name);
    form.Rate = rate;
    SetCaption(form.Label3, rateText);
    form.FlagFile = std::string(currency.flagFile);
    // A flag that cannot be loaded is reported there and leaves no flag shown;
    // the selection goes on.
    form.LoadFlag();
    form.SaveSettings();
    form.sbConv->setText(QString::fromStdString(name + " -> Euro"));
    form.sbConv1->setText(QString::fromStdString("Euro -> " + name));
    form.bandiera->move(181, 112);
    form.imEuro->move(235, 118);
}

// --- Rates file --------------------------------------------------------------

void TFormNazioni::LoadRates() {
    if (unsavedRates) {
        SetTexts(*unsavedRates);
        return;
    }
    RateTexts texts = Texts();
    // Until the file has been read whole, a close must not write over it.
    keepFile_ = true;
    std::optional<OpenFailure> failure;
    try {
        failure = LoadRatesFile(kRatesFileName, texts);
    } catch (...) {
        // The lines read before a read error keep their texts.
        SetTexts(texts);
        throw;
    }
    SetTexts(texts);
    // A file that is not there is made by the close; one that exists but could
    // not be opened stays the user's.
    keepFile_ = failure == OpenFailure::Unavailable;
    if (failure)
        ShowMessage(kRatesNotFound);
}

void TFormNazioni::SaveRates() {
    // The rates in a file that could not be read are never replaced by texts the
    // user did not write.
    if (keepFile_ && !Changed())
        return;
    const RateTexts texts = Texts();
    // Kept until they are safely on disk.
    unsavedRates = texts;
    if (!SaveRatesFile(kRatesFileName, texts)) {
        ShowMessage(kRatesNotFound);
        return;
    }
    unsavedRates.reset();
}

}  // namespace kovra
