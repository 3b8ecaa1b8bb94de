// SPDX-License-Identifier: GPL-3.0-or-later
// The two conversion buttons, and how the window shows the selected currency and
// the direction of conversion.

#include <QLabel>
#include <QPoint>
#include <QToolButton>

#include "app/main.h"
#include "platform/display_text.h"
#include "platform/widgets.h"

namespace kovra {

namespace {

constexpr char kEuro[] = "Euro";
constexpr char kFlagName[] = "Bandiera";
constexpr char kToEuroSuffix[] = " -> Euro";
constexpr char kFromEuroPrefix[] = "Euro -> ";

// Where the flag and the Euro picture stand: towards Euro the flag is on the
// left, from Euro on the right.
struct PicturePlaces {
    QPoint flag;
    QPoint euro;
};
constexpr PicturePlaces kToEuroPlaces{{181, 112}, {235, 118}};
constexpr PicturePlaces kFromEuroPlaces{{235, 112}, {181, 118}};

}  // namespace

void TForm1::ShowSelection(Direction labels, Direction pictures) {
    const bool toEuro = labels == Direction::ToEuro;
    QLabel* currencyLabel = toEuro ? Label1 : Label2;
    SetCaption(currencyLabel, MoneyName);
    SetCaption(toEuro ? Label2 : Label1, kEuro);
    SetCaption(sbConv, MoneyName + kToEuroSuffix);
    SetCaption(sbConv1, kFromEuroPrefix + MoneyName);
    // The flag is named after the currency it shows, whole however its label
    // shows it.
    bandiera->setAccessibleName(MoneyName.empty() ? QString(kFlagName) : DisplayText(MoneyName));
    const PicturePlaces& places = pictures == Direction::ToEuro ? kToEuroPlaces : kFromEuroPlaces;
    bandiera->move(places.flag);
    imEuro->move(places.euro);
}

Direction TForm1::LabelDirection() const {
    return Caption(Label1) == kEuro ? Direction::FromEuro : Direction::ToEuro;
}

void TForm1::SBConvClick() {
    ShowSelection(Direction::ToEuro, Direction::ToEuro);
    Convert(Direction::ToEuro);
}

void TForm1::sbConv1Click() {
    ShowSelection(Direction::FromEuro, Direction::FromEuro);
    Convert(Direction::FromEuro);
}

void TForm1::Convert(Direction direction) {
    const std::string amount = upperDisplay_.Text();
    // Without an amount the lower display keeps its text, which is said again.
    if (!amount.empty())
        lowerDisplay_.SetText(ConvertAmount(amount, Rate, direction, Decimals));
    AnnounceDisplays({stDisplay1});
}

}  // namespace kovra
