// SPDX-License-Identifier: GPL-3.0-or-later
// The two conversion buttons: direction indicators, then the converted amount.

#include <QLabel>
#include <QToolButton>

#include "app/main.h"
#include "platform/widgets.h"

namespace kovra {

namespace {

constexpr char kEuro[] = "Euro";

}  // namespace

void TForm1::SBConvClick() {
    SetCaption(Label1, MoneyName);
    SetCaption(Label2, kEuro);
    sbConv->setText(QString::fromStdString(MoneyName + " -> Euro"));
    bandiera->move(181, 112);
    imEuro->move(235, 118);
    Convert(Direction::ToEuro);
}

void TForm1::sbConv1Click() {
    SetCaption(Label2, MoneyName);
    SetCaption(Label1, kEuro);
    sbConv1->setText(QString::fromStdString("Euro -> " + MoneyName));
    bandiera->move(235, 112);
    imEuro->move(181, 118);
    Convert(Direction::FromEuro);
}

void TForm1::Convert(Direction direction) {
    const std::string amount = UpperDisplay();
    if (amount.empty())
        return;
    stDisplay1->setText(QString::fromStdString(ConvertAmount(amount, Rate, direction, Decimals)));
}

}  // namespace kovra
