// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/widgets.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QToolButton>

namespace kovra {

namespace {

// The property that marks a label as sizing itself to its caption.
constexpr char kAutoSize[] = "autoSize";

void FitIfAutoSize(QLabel* label) {
    if (label != nullptr && label->property(kAutoSize).toBool())
        label->adjustSize();
}

}  // namespace

QFont DialogFont() {
    QFont font("Liberation Sans");
    font.setPixelSize(11);
    return font;
}

QToolButton* SpeedButton(QWidget* parent, const char* name, int left, int top, int width,
                         int height, const QString& caption) {
    auto* button = Place(new QToolButton(parent), name, left, top, width, height);
    button->setFocusPolicy(Qt::NoFocus);
    button->setText(caption);
    return button;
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

QLabel* Label(QWidget* parent, const char* name, int left, int top, int width, int height,
              const QString& caption, Qt::Alignment alignment) {
    auto* label = Place(new QLabel(caption, parent), name, left, top, width, height);
    label->setAlignment(alignment);
    return label;
}

QLabel* AutoSizeLabel(QWidget* parent, const char* name, int left, int top,
                      const QString& caption) {
    auto* label = Place(new QLabel(caption, parent), name, left, top, 0, 0);
    label->setProperty(kAutoSize, true);
    label->adjustSize();
    return label;
}

QLabel* StaticText(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* text = Place(new QLabel(parent), name, left, top, width, height);
    text->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    text->setFocusPolicy(Qt::StrongFocus);
    return text;
}

QLabel* Picture(QWidget* parent, const char* name, int left, int top, int width, int height) {
    return Place(new QLabel(parent), name, left, top, width, height);
}

void SetBold(QWidget* widget) {
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
    FitIfAutoSize(qobject_cast<QLabel*>(widget));
}

void SetBackground(QWidget* widget, const QColor& colour) {
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

void SetCaption(QLabel* label, const std::string& text) {
    label->setText(QString::fromStdString(text));
    FitIfAutoSize(label);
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
