// SPDX-License-Identifier: GPL-3.0-or-later
#include "autore/autore.h"

#include <qdrawutil.h>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "platform/widgets.h"

namespace kovra {

TAboutBox* AboutBox = nullptr;

namespace {

constexpr int kClientWidth = 297;
constexpr int kClientHeight = 269;

void SetBold(QWidget* widget) {
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
}

void SetBackground(QLabel* label, const QColor& colour) {
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, colour);
    label->setPalette(palette);
}

// A panel with a lowered outer bevel around a raised inner one.
class BevelPanel : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        qDrawShadePanel(&painter, rect(), palette(), true, 1);
        qDrawShadePanel(&painter, rect().adjusted(1, 1, -1, -1), palette(), false, 1);
    }
};

// A fixed-size one-line label whose text is wider than the label is drawn a little
// condensed instead of being cut at both ends.
void FitToWidth(QLabel* label) {
    const int advance = QFontMetrics(label->font()).horizontalAdvance(label->text());
    if (advance <= label->width())
        return;
    QFont font = label->font();
    font.setStretch(std::max(75, 100 * label->width() / advance));
    label->setFont(font);
}

// A fixed-size label with the dialog's colours.
QLabel* Label(QWidget* parent, const char* name, int left, int top, int width, int height,
              const QString& text) {
    auto* label = Place(new QLabel(text, parent), name, left, top, width, height);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

}  // namespace

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName("AboutBox");
    setWindowTitle("Autore");
    setFont(DialogFont());
    setFixedSize(kClientWidth, kClientHeight);

    Panel1 = Place(new BevelPanel(this), "Panel1", 8, 8, 281, 217);

    ProgramIcon = Place(new QLabel(Panel1), "ProgramIcon", 8, 8, 71, 71);
    ProgramIcon->setPixmap(QPixmap(":/kovra/program_icon.bmp"));
    ProgramIcon->setScaledContents(true);

    Copyright = Label(Panel1, "Copyright", 96, 8, 168, 13, "(C) 2026 The Kovra project");
    Copyright->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    SetBold(Copyright);
    FitToWidth(Copyright);

    Label5 = Label(Panel1, "Label5", 96, 40, 168, 13, "Kovra 2.0");
    Label5->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    SetBold(Label5);

    StaticText1 = Place(new QLabel(Panel1), "StaticText1", 40, 88, 209, 41);
    StaticText1->setText("The Kovra developers\n1 Example Road, Example City");
    StaticText1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StaticText1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    StaticText1->setWordWrap(true);
    StaticText1->setFocusPolicy(Qt::StrongFocus);
    SetBold(StaticText1);

    const QColor greyText = QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
    Label4 = Label(Panel1, "Label4", 8, 136, 111, 13, "E-mail : info@example.org");
    Label4->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    SetBackground(Label4, greyText);
    FitToWidth(Label4);
    Label1 = Label(Panel1, "Label1", 8, 152, 131, 13, "E-mail : help@example.org");
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    SetBackground(Label1, greyText);
    FitToWidth(Label1);

    Label3 = Label(Panel1, "Label3", 9, 168, 263, 17, "Home Page https://example.org/kovra/");
    SetBackground(Label3, Qt::red);
    Label2 = Label(Panel1, "Label2", 9, 190, 263, 17, "Home Page https://www.example.org/kovra/");
    SetBackground(Label2, Qt::red);

    OKButton = Place(new QPushButton("OK", this), "OKButton", 111, 233, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    // Tab order: the panel's static text, then the button.
    setTabOrder(StaticText1, OKButton);
}

TAboutBox::~TAboutBox() {
    if (AboutBox == this)
        AboutBox = nullptr;
}

void TAboutBox::keyPressEvent(QKeyEvent* event) {
    // The dialog has no cancel button, so Escape does nothing. The close box
    // still closes it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TAboutBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the screen each time it is shown.
    const QScreen* screen =
        this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

}  // namespace kovra
