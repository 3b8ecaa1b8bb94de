// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small helpers shared by the program's forms.

#include <QFont>
#include <QIcon>
#include <QLabel>
#include <string>

namespace kovra {

// A free font with the metrics of the classic 8-point dialog font.
QFont DialogFont();

// Names a component and puts it at its place, in pixels of the form's layout.
template <class Widget>
Widget* Place(Widget* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(name);
    widget->setGeometry(left, top, width, height);
    return widget;
}

// A button glyph: a bitmap strip of two square images, the normal and the
// disabled one. The colour of the strip's bottom-left pixel is transparent.
QIcon ButtonGlyph(const QString& resource);

// Sets a label's caption; a label made to size itself to its caption does so.
void SetCaption(QLabel* label, const std::string& text);

inline std::string Caption(const QLabel* label) {
    return label->text().toStdString();
}

// Places a window at the centre of the screen it is on.
void CenterOnScreen(QWidget* window);

}  // namespace kovra
