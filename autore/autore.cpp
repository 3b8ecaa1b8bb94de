// SPDX-License-Identifier: GPL-3.0-or-later
#include "autore/autore.h"

#include <qdrawutil.h>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

#include "platform/contrast.h"
#include "platform/drawn_picture.h"
#include "platform/widgets.h"

namespace kovra {

TAboutBox* AboutBox = nullptr;

namespace {

constexpr int kClientWidth = 297;
constexpr int kClientHeight = 269;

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

}  // namespace

TAboutBox::TAboutBox(QWidget* parent) : FixedDialog(parent) {
    setObjectName("AboutBox");
    setWindowTitle("Autore");
    setFont(DialogFont());
    setFixedSize(kClientWidth, kClientHeight);

    Panel1 = Place(new BevelPanel(this), "Panel1", 8, 8, 281, 217);

    ProgramIcon = Picture(Panel1, "ProgramIcon", 8, 8, 71, 71);
    ProgramIcon->setPixmap(
        DrawnPixmap(":/kovra/program_icon.bmp", ProgramIcon->devicePixelRatioF()));
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setAccessibleName("Kovra");

    constexpr Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignTop;
    Copyright = Label(Panel1, "Copyright", 96, 8, 168, 13, "(C) 2026 The Kovra project", centred);
    SetBold(Copyright);
    FitToWidth(Copyright);

    Label5 = Label(Panel1, "Label5", 96, 40, 168, 13, "Kovra 2.0", centred);
    SetBold(Label5);

    StaticText1 = StaticText(Panel1, "StaticText1", 40, 88, 209, 41, centred);
    StaticText1->setText("The Kovra developers\n1 Example Road, Example City");
    StaticText1->setWordWrap(true);
    SetBold(StaticText1);

    const QColor greyText = QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
    Label4 = Label(Panel1, "Label4", 8, 136, 111, 13, "E-mail : info@example.org", centred);
    SetBackground(Label4, greyText);
    FitToWidth(Label4);
    Label1 = Label(Panel1, "Label1", 8, 152, 131, 13, "E-mail : help@example.org", centred);
    SetBackground(Label1, greyText);
    FitToWidth(Label1);

    Label3 = Label(Panel1, "Label3", 9, 168, 263, 17, "Home Page https://example.org/kovra/");
    SetBackground(Label3, Qt::red);
    Label2 = Label(Panel1, "Label2", 9, 190, 263, 17, "Home Page https://www.example.org/kovra/");
    SetBackground(Label2, Qt::red);

    // The texts are in the theme's window-text colour wherever it reads well on
    // their background; on the fixed red, or on a grey that a dark theme makes
    // too close to its light text, they turn black or white.
    for (QLabel* text : {Copyright, Label5, StaticText1, Label4, Label1, Label3, Label2}) {
        QPalette palette = text->palette();
        palette.setColor(QPalette::WindowText, ReadableOn(palette.color(QPalette::Window),
                                                          palette.color(QPalette::WindowText)));
        text->setPalette(palette);
    }

    OKButton = Place(new QPushButton("OK", this), "OKButton", 111, 233, 75, 25);
    OKButton->setDefault(true);
    ConnectHandler(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    // Tab order: the panel's static text, then the button.
    setTabOrder(StaticText1, OKButton);
}

void TAboutBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the screen each time it is shown.
    CenterOnScreen(this);
}

}  // namespace kovra
