#pragma once

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <string>

namespace kovra {

// Sets a label's caption; a label made to size itself to its caption does so.
inline void SetCaption(QLabel* label, const std::string& text) {
    label->setText(QString::fromStdString(text));
    if (label->property("autoSize").toBool())
        label->adjustSize();
}

// Places a window at the centre of the screen it is on.
inline void CenterOnScreen(QWidget* window) {
    const QScreen* screen =
        window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

inline std::string Caption(const QLabel* label) {
    return label->text().toStdString();
}

}  // namespace kovra
