// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/widgets.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

namespace kovra {

QFont DialogFont() {
    QFont font("Liberation Sans");
    font.setPixelSize(11);
    return font;
}

QIcon ButtonGlyph(const QString& resource) {
    QImage strip(resource);
    if (strip.isNull())
        return {};
    strip = strip.convertToFormat(QImage::Format_ARGB32);
    const QRgb transparent = strip.pixel(0, strip.height() - 1);
    for (int y = 0; y < strip.height(); ++y) {
        for (int x = 0; x < strip.width(); ++x) {
            if (strip.pixel(x, y) == transparent)
                strip.setPixel(x, y, qRgba(0, 0, 0, 0));
        }
    }
    const int half = strip.width() / 2;
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(strip.copy(0, 0, half, strip.height())), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(strip.copy(half, 0, strip.width() - half, strip.height())),
                   QIcon::Disabled);
    return icon;
}

void SetCaption(QLabel* label, const std::string& text) {
    label->setText(QString::fromStdString(text));
    if (label->property("autoSize").toBool())
        label->adjustSize();
}

void CenterOnScreen(QWidget* window) {
    const QScreen* screen =
        window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

}  // namespace kovra
