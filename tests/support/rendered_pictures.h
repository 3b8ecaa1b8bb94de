// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a widget's grab shows: whether a drawing appears in it pixel for pixel,
// and how well what is drawn on its background reads.

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QPoint>
#include <QString>
#include <optional>

namespace kovra::test {

// A square picture of one colour, size pixels wide.
QImage Filled(const QColor& colour, int size = 32);

// The left half of a glyph strip, its bottom-left colour made transparent, as
// the program shows a glyph.
QImage GlyphImage(const QString& resource);

// Where the drawing's opaque pixels appear unchanged in the grab (its top-left
// corner); nothing when they appear nowhere.
std::optional<QPoint> FindDrawing(const QImage& grab, const QImage& drawing);

// The colour most pixels of the grab have: the background of what it shows.
QColor Background(const QImage& grab);

// The highest contrast of any pixel of the grab with its background: that of
// the text or picture drawn on it, read where it is drawn solid.
double DrawnContrast(const QImage& grab);

// The rows of a data table whose column "palette" holds the themes a picture or
// text must read well in: the default palette, and Fusion's and Adwaita's dark
// ones.
void AddThemeRows();

// Sets the application's palette for the life of the object.
class ThemePalette {
public:
    explicit ThemePalette(const QPalette& palette);
    ~ThemePalette();
    ThemePalette(const ThemePalette&) = delete;
    ThemePalette& operator=(const ThemePalette&) = delete;

private:
    QPalette previous_;
};

}  // namespace kovra::test
