// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/rendered_pictures.h"

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <map>

#include "platform/contrast.h"

namespace kovra::test {

QImage Filled(const QColor& colour, int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

QImage GlyphImage(const QString& resource) {
    const QImage strip = QImage(resource).convertToFormat(QImage::Format_ARGB32);
    // A strip 32 wide gives columns 0 to 15; an odd width loses its spare column, as 33 also gives
    // 16.
    QImage glyph = strip.copy(0, 0, strip.width() / 2, strip.height());
    const QRgb seeThrough = strip.pixel(0, strip.height() - 1);
    for (int y = 0; y < glyph.height(); ++y) {
        for (int x = 0; x < glyph.width(); ++x) {
            // Compares exact colours over the whole glyph, so pixels of that colour inside the
            // drawing turn transparent too.
            if (glyph.pixel(x, y) == seeThrough)
                glyph.setPixel(x, y, qRgba(0, 0, 0, 0));
        }
    }
    return glyph;
}

// Tries each position row by row, from the left, and returns the first match. A drawing 32 wide in
// a grab 100 wide is tried at left 0 to 68; one larger than the grab is found nowhere, and one
// without opaque pixels matches at once at (0, 0).
std::optional<QPoint> FindDrawing(const QImage& grab, const QImage& drawing) {
    const QImage shown = grab.convertToFormat(QImage::Format_ARGB32);
    const QImage wanted = drawing.convertToFormat(QImage::Format_ARGB32);
    for (int top = 0; top + wanted.height() <= shown.height(); ++top) {
        for (int left = 0; left + wanted.width() <= shown.width(); ++left) {
            bool same = true;
            for (int y = 0; same && y < wanted.height(); ++y) {
                for (int x = 0; same && x < wanted.width(); ++x) {
                    const QRgb pixel = wanted.pixel(x, y);
                    // Pixels with alpha below 255 are skipped, since what shows there is mixed
                    // with the background. The others must match in all four channels, which is
                    // why both images are first brought to one format.
                    same = qAlpha(pixel) != 255 || shown.pixel(left + x, top + y) == pixel;
                }
            }
            if (same)
                return QPoint(left, top);
        }
    }
    return std::nullopt;
}

QColor Background(const QImage& grab) {
    const QImage image = grab.convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    }
    // The grab needs at least one pixel, or there is no largest entry to read. On a tie the lowest
    // colour value wins, because the map is sorted by colour and max_element keeps the first.
    return QColor(std::max_element(counts.begin(), counts.end(), [](auto a, auto b) {
                      return a.second < b.second;
                  })->first);
}

double DrawnContrast(const QImage& grab) {
    const QImage image = grab.convertToFormat(QImage::Format_RGB32);
    const QColor background = Background(image);
    // The ratio of a colour with itself, and so the result for a grab of a single colour.
    double highest = 1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            highest = std::max(highest, ContrastRatio(QColor(image.pixel(x, y)), background));
    }
    return highest;
}

// A dark theme's palette: its window and button faces, its text, and the grey of
// disabled text.
static QPalette DarkPalette(const QColor& face, const QColor& text, const QColor& greyText) {
    // This constructor gives all colour groups the same colours, so the greys for disabled text
    // must be set after it. The text fields' base is darker than the face: 53 becomes about 44.
    QPalette palette(text, face, face.lighter(150), face.darker(150), face.darker(120), text, text,
                     face.darker(120), face);
    palette.setColor(QPalette::Disabled, QPalette::Text, greyText);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, greyText);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, greyText);
    return palette;
}

void AddThemeRows() {
    QTest::addColumn<QPalette>("palette");
    // Takes the palette in force when the rows are built, so no ThemePalette should be alive at
    // that time.
    QTest::newRow("default") << QApplication::palette();
    QTest::newRow("dark Fusion") << DarkPalette(QColor(53, 53, 53), Qt::white,
                                                QColor(127, 127, 127));
    QTest::newRow("Adwaita dark") << DarkPalette(QColor(53, 53, 53), QColor(238, 238, 236),
                                                 QColor(145, 145, 144));
}

// The old palette is saved before the new one is set. Nested objects must end in reverse order, as
// scopes do, or an outer palette comes back too late.
ThemePalette::ThemePalette(const QPalette& palette) : previous_(QApplication::palette()) {
    QApplication::setPalette(palette);
}

ThemePalette::~ThemePalette() {
    QApplication::setPalette(previous_);
}

}  // namespace kovra::test
