// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSpinBox>
#include <QToolButton>
#include <algorithm>

#include "platform/accessibility.h"
#include "platform/application.h"
#include "platform/ascii_digits.h"
#include "platform/display_text.h"
#include "platform/drawn_picture.h"
#include "platform/exceptions.h"
#include "platform/message_dialog.h"
#include "platform/picture.h"
#include "platform/textfile.h"
#include "platform/widgets.h"

namespace kovra {

TForm1* Form1 = nullptr;

namespace {

constexpr int kClientWidth = 294;
constexpr int kClientHeight = 244;
constexpr char kCaption[] = "Kovra V2.0 By Tessaro";
// What a screen reader says of an empty display, after its name.
constexpr char kEmpty[] = "vuoto";

// A display: right-aligned bold text on black in a sunken frame; takes the focus,
// and keeps the end of a long text in view.
QLabel* Display(QWidget* parent, const char* name, int top, const QColor& textColour) {
    QLabel* display = StaticText(parent, name, 15, top, 130, 17, Qt::AlignRight | Qt::AlignVCenter);
    SetBackground(display, Qt::black);
    QPalette palette = display->palette();
    palette.setColor(QPalette::WindowText, textColour);
    display->setPalette(palette);
    QFont font = display->font();
    font.setPixelSize(13);
    font.setBold(true);
    display->setFont(font);
    return display;
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint) {
    Form1 = this;
    Application().SetMainForm(this);
    setObjectName("Form1");
    setFont(DialogFont());
    setWindowIcon(ProgramIcon());
    // No caption until the first activation writes one. Qt puts the program's
    // name in the title bar of a window whose caption is empty; a blank caption
    // leaves the title bar empty, as while a start-up message box is shown.
    setWindowTitle(QStringLiteral(" "));
    CreateComponents();
    CreateMenus();
    CreateCopyCommands();
    CreateTrayIcon();
    ApplySeparators();
    // Key preview: the form sees every typed character before the focused control.
    qApp->installEventFilter(this);
    Guarded([this] { FormCreate(); });
}

TForm1::~TForm1() {
    qApp->removeEventFilter(this);
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::CreateComponents() {
    auto* client = new QWidget(this);
    client->setObjectName("client");
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);

    SpeedButton14 = SpeedButton(client, "SpeedButton14", 195, 80, 73, 25, "Exit");
    SpeedButton14->setIcon(ButtonGlyph(":/kovra/exit_glyph.bmp"));
    SpeedButton14->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ConnectHandler(SpeedButton14, &QToolButton::clicked, this, &TForm1::Exit1Click);

    Bevel1 = Place(new QFrame(client), "Bevel1", 8, 8, 145, 225);
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Raised);
    CreateKeypad(client);

    Label1 = Label(client, "Label1", 15, 16, 130, 17, "Money", Qt::AlignHCenter | Qt::AlignTop);
    SetBold(Label1);
    Label2 = Label(client, "Label2", 16, 208, 130, 13, "Euro", Qt::AlignHCenter | Qt::AlignTop);
    SetBold(Label2);
    Label3 = AutoSizeLabel(client, "Label3", 216, 160, "Label3");
    Label4 = AutoSizeLabel(client, "Label4", 159, 160, "1 EURO=");
    SetBold(Label4);

    bandiera = Picture(client, "bandiera", 181, 112, 32, 32);
    bandiera->setAlignment(Qt::AlignCenter);
    Label5 = AutoSizeLabel(client, "Label5", 231, 204, "Decimali");

    sbConv = SpeedButton(client, "sbConv", 163, 8, 121, 25);
    ConnectHandler(sbConv, &QToolButton::clicked, this, &TForm1::SBConvClick);
    imEuro = Picture(client, "imEuro", 235, 118, 33, 20);
    imEuro->setScaledContents(true);
    imEuro->setPixmap(DrawnPixmap(":/kovra/euro_bitmap.bmp", imEuro->devicePixelRatioF()));
    imEuro->setAccessibleName("Euro");
    sbConv1 = SpeedButton(client, "sbConv1", 163, 40, 121, 25);
    ConnectHandler(sbConv1, &QToolButton::clicked, this, &TForm1::sbConv1Click);
    // The conversions from the keyboard, wherever the focus is in the window:
    // Ctrl+Up for the upper button, Ctrl+Down for the lower one. Keys with Ctrl
    // type nothing, and neither the spinner's box nor a screen reader uses these.
    sbConv->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
    sbConv1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));

    stDisplay = Display(client, "stDisplay", 32, Qt::white);
    stDisplay->setAccessibleName("Importo");
    upperDisplay_ = EntryDisplay(stDisplay);
    stDisplay1 = Display(client, "stDisplay1", 184, QColor(0, 255, 0));
    stDisplay1->setAccessibleName("Risultato");
    lowerDisplay_ = EntryDisplay(stDisplay1);

    // The decimals box and its spinner: one spin box whose text field is edDecimali.
    UpDown1 = Spinner(client, "UpDown1", 184, 200, 40, 21);
    UpDown1->setRange(0, 5);
    UpDown1->setWrapping(false);
    UpDown1->setGroupSeparatorShown(false);
    UpDown1->setAlignment(Qt::AlignLeft);
    edDecimali = UpDown1->findChild<QLineEdit*>();
    edDecimali->setObjectName("edDecimali");
    // "Decimali" names the spinner, and its text field, for screen readers.
    Label5->setBuddy(UpDown1);
    edDecimali->setAccessibleName(Label5->text());
    ConnectHandler(UpDown1, &QSpinBox::valueChanged, this, &TForm1::UpDown1Click);

    setTabOrder(stDisplay, stDisplay1);
    setTabOrder(stDisplay1, UpDown1);
}

void TForm1::CreateMenus() {
    MainMenu1 = menuBar();
    MainMenu1->setObjectName("MainMenu1");
    const auto item = [this](QMenu* menu, const char* name, const char* caption,
                             void (TForm1::*handler)()) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(name);
        ConnectHandler(action, &QAction::triggered, this, handler);
        return action;
    };

    Main1 = MainMenu1->addMenu("&Main");
    Main1->setObjectName("Main1");
    Nazioni1 = item(Main1, "Nazioni1", "&Nazioni", &TForm1::Nazioni1Click);
    SysTray1 = item(Main1, "SysTray1", "SysTray", &TForm1::SysTray1Click);
    Exit1 = item(Main1, "Exit1", "&Exit", &TForm1::Exit1Click);

    Info1 = MainMenu1->addMenu("?");
    Info1->setObjectName("Info1");
    Info2 = item(Info1, "Info2", "Info", &TForm1::Info2Click);
    Author1 = item(Info1, "Author1", "About", &TForm1::Author1Click);

    pop = new QMenu(this);
    pop->setObjectName("pop");
    Visualizza1 = item(pop, "Visualizza1", "Visualizza", &TForm1::Visualizza1Click);
    Chiudi1 = item(pop, "Chiudi1", "Chiudi", &TForm1::Chiudi1Click);

    // Fixed size: the client area as laid out plus the menu bar.
    setFixedSize(sizeHint());
}

void TForm1::ApplySeparators() {
    SpeedButton10->setText(DisplayText(CurrentSeparators().decimal));
}

// --- Window as a whole -------------------------------------------------------

void TForm1::FormCreate() {
    LoadSettings();
    const QSignalBlocker noClick(UpDown1);
    UpDown1->setValue(Decimals);
}

void TForm1::FormActivate() {
    // The window opens converting towards Euro, as laid out.
    ShowSelection(Direction::ToEuro, Direction::ToEuro);
    SetCaption(Label3, FormatAmount(FromReal48(Rate), AmountForm::Number, kPrecision, Decimals));
    // The spinner's position, which its box shows.
    Decimals = static_cast<std::uint8_t>(UpDown1->value());
    LoadFlag();
    setWindowTitle(kCaption);
    stDisplay->setFocus();
}

void TForm1::AnnounceDisplays(std::initializer_list<const QLabel*> displays) {
    if (!AssistiveTechnologyListens())
        return;
    QStringList said;
    for (const QLabel* display : displays) {
        said << display->accessibleName() + u' ' +
                    (display->text().isEmpty() ? QString(kEmpty) : display->text());
    }
    Announce(this, said.join(QStringLiteral(", ")));
}

void TForm1::LoadFlag() {
    bandiera->clear();
    if (FlagFile.empty())
        return;
    Guarded([this] {
        // On a sharp screen the icon's image drawn for its device pixels is taken;
        // an image drawn larger than the place fills it at a finer ratio.
        const qreal ratio = bandiera->devicePixelRatioF();
        QImage picture = LoadPicture(FlagFile, bandiera->size() * ratio);
        const qreal drawnRatio =
            std::min(static_cast<qreal>(picture.width()) / bandiera->width(),
                     static_cast<qreal>(picture.height()) / bandiera->height());
        const qreal pictureRatio = std::clamp(drawnRatio, qreal{1}, ratio);
        // The flag keeps its place and size, so it never covers another control:
        // a larger picture is scaled down to fit, a smaller one is centred.
        const QSize place = bandiera->size() * pictureRatio;
        if (picture.width() > place.width() || picture.height() > place.height())
            picture = picture.scaled(place, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        picture.setDevicePixelRatio(pictureRatio);
        bandiera->setPixmap(QPixmap::fromImage(picture));
    });
}

void TForm1::UpDown1Click() {
    Decimals = static_cast<std::uint8_t>(UpDown1->value());
}

void TForm1::Exit1Click() {
    // Only a currency chosen since the start replaces a settings file that could
    // not be read then: saving what the window holds would lose the user's
    // choice. The file is left alone and said to be out of reach, as at start.
    if (settingsFileKept_) {
        ShowMessage(kSettingsNotFound);
    } else {
        SaveSettings();
    }
    RemoveTrayIcon();
    close();
}

// --- Settings file -----------------------------------------------------------

void TForm1::LoadSettings() {
    std::optional<OpenFailure> failure;
    try {
        failure = LoadSettingsFile(kSettingsFileName, *this, settingsSeen_);
    } catch (const EInOutError& error) {
        // A number that does not read is the file's own fault, and the next save
        // puts it right; a failing disk is not.
        settingsFileKept_ = error.ErrorCode() != EInOutError::InvalidNumericInput().ErrorCode();
        throw;
    }
    if (failure) {
        // A file that exists but cannot be read now (another writer holds it, it
        // is no plain file) still holds the user's selection.
        settingsFileKept_ = *failure == OpenFailure::Unavailable;
        ShowMessage(kSettingsNotFound);
    }
}

void TForm1::SaveSettings() {
    if (!SaveSettingsFile(kSettingsFileName, *this, settingsSeen_)) {
        ShowMessage(kSettingsNotFound);
        return;
    }
    settingsFileKept_ = false;
}

// --- Events ------------------------------------------------------------------

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // Ctrl+C in the decimals box with nothing selected there is the window's
    // copy command, not the box's own (the spinner passes the key to its box).
    if (event->type() == QEvent::ShortcutOverride &&
        (watched == edDecimali || watched == UpDown1) &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy) &&
        !edDecimali->hasSelectedText()) {
        event->ignore();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    // A key event travels up the parents when the focused control ignores it;
    // the form looks at it once, as it reaches the focused control.
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr || watched != focus || focus->window() != this)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    // Digits of the locale's own script count as the digits they stand for, and
    // the regional decimal separator as the decimal key.
    QString text = WithAsciiDigits(key->text());
    if (QAnyStringView::equal(text, QUtf8StringView(CurrentSeparators().decimal)))
        text = QStringLiteral(",");
    if (text.size() != 1 || text.at(0).unicode() > 127)
        return false;
    // What is typed into the decimals box belongs to that box alone.
    if (focus == edDecimali || focus == UpDown1)
        return false;
    const char typed = static_cast<char>(text.at(0).unicode());
    Guarded([this, typed] { FormKeyPress(typed); });
    return false;
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (activated_)
        return;
    activated_ = true;
    CenterOnScreen(this);
    // The first activation fills the window once it is on the screen.
    QMetaObject::invokeMethod(
        this, [this] { Guarded([this] { FormActivate(); }); }, Qt::QueuedConnection);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // A modal dialog still open (reached through the tray menu) closes first, with
    // its own close handling, so that nothing typed into it is lost.
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (modal == this || !modal->close())
            break;
    }
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        QCoreApplication::quit();
}

}  // namespace kovra
