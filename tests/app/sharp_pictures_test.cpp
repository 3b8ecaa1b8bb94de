// SPDX-License-Identifier: GPL-3.0-or-later
// On a screen of device pixel ratio 2 every picture of the program shows its
// drawing at twice the size, pixel for pixel, in the place of the small one.

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>

#include "app/main.h"
#include "autore/autore.h"
#include "platform/drawn_picture.h"
#include "platform/picture.h"
#include "tests/support/form_fixture.h"
#include "tests/support/rendered_pictures.h"

namespace kovra {

namespace {

// The mean difference of the colour channels of two images of one size.
double MeanDifference(const QImage& a, const QImage& b) {
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    double total = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = left.pixel(x, y);
            const QRgb q = right.pixel(x, y);
            total += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                     std::abs(qBlue(p) - qBlue(q));
        }
    }
    return total / (3.0 * left.width() * left.height());
}

// A picture stretched to its place shows the large drawing brought to its
// device pixels, and not the small one: it is clearly nearer to the large one.
// Qt versions stretch a label's picture with different filters (6.11 unlike 6.4
// and 6.8), so it matches neither drawing to the pixel.
void ShowsStretched(QLabel* label, const QString& resource) {
    const QImage grab = label->grab().toImage();
    QCOMPARE(grab.size(), label->size() * 2);
    const auto stretched = [&](const QString& name) {
        return QImage(name)
            .convertToFormat(QImage::Format_RGB32)
            .scaled(grab.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    const double fromLarge = MeanDifference(grab, stretched(TwiceName(resource)));
    const double fromSmall = MeanDifference(grab, stretched(resource));
    QVERIFY2(fromLarge < 0.7 * fromSmall,
             qPrintable(QString("%1: %2 from the large drawing, %3 from the small one")
                            .arg(label->objectName())
                            .arg(fromLarge)
                            .arg(fromSmall)));
}

// The rows' flags, by picture control.
const struct {
    const char* picture;
    const char* flag;
} kRowFlags[] = {
    {"Image2", "Flgitaly"}, {"Image1", "Flgusa02"},  {"Image3", "Flgfran"}, {"Image4", "Flggerm"},
    {"Image5", "Flgspain"}, {"Image6", "Flgneth"},   {"Image7", "Flguk"},   {"Image8", "Flgjapan"},
    {"Image9", "Flgbelg"},  {"Image10", "Flgswitz"}, {"Image11", "Free"},
};

}  // namespace

class SharpPicturesTest : public QObject, test::FormFixture {
    Q_OBJECT

private slots:
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    void mainWindow() {
        StartWithTheLira();
        QCOMPARE(form->devicePixelRatioF(), 2.0);

        // The flag: the icon file's 64 x 64 image in the flag's 32 x 32 place.
        const QImage flag64 = LoadPicture("Flgitaly.ico", QSize(64, 64));
        QCOMPARE(flag64.size(), QSize(64, 64));
        QCOMPARE(form->bandiera->size(), QSize(32, 32));
        QCOMPARE(form->bandiera->pixmap().deviceIndependentSize(), QSizeF(32, 32));
        QCOMPARE(test::FindDrawing(form->bandiera->grab().toImage(), flag64), QPoint(0, 0));

        // The Exit glyph, and the Euro picture stretched to its place.
        QVERIFY(test::FindDrawing(form->SpeedButton14->grab().toImage(),
                                  test::GlyphImage(":/kovra/exit_glyph@2x.bmp")));
        ShowsStretched(form->imEuro, ":/kovra/euro_bitmap.bmp");

        // The window's icon at its 32 x 32 place.
        QImage icon64 = QImage(":/kovra/euro_icon_64.bmp").convertToFormat(QImage::Format_RGB32);
        icon64.setDevicePixelRatio(2);
        QCOMPARE(form->windowIcon()
                     .pixmap(QSize(32, 32), 2.0)
                     .toImage()
                     .convertToFormat(QImage::Format_RGB32),
                 icon64);
    }

    void currencyTable() {
        StartWithTheLira();
        WithTable([](TFormNazioni& table) {
            const QImage tick = test::GlyphImage(":/kovra/row_glyph@2x.bmp");
            const QList<QToolButton*> buttons = table.findChildren<QToolButton*>();
            QCOMPARE(buttons.size(), 11);
            for (QToolButton* button : buttons)
                QVERIFY2(test::FindDrawing(button->grab().toImage(), tick),
                         qPrintable(button->objectName()));
            for (const auto& row : kRowFlags) {
                auto* picture = table.findChild<QLabel*>(row.picture);
                QVERIFY2(picture != nullptr, row.picture);
                QCOMPARE(picture->size(), QSize(32, 32));
                const QImage drawing(QString(":/kovra/flags/%1@2x.png").arg(row.flag));
                QCOMPARE(test::FindDrawing(picture->grab().toImage(), drawing), QPoint(0, 0));
            }
        });
    }

    void aboutBox() {
        TAboutBox box;
        ShowsStretched(box.ProgramIcon, ":/kovra/program_icon.bmp");
    }
};

}  // namespace kovra

int main(int argc, char** argv) {
    // Every screen of this test has a device pixel ratio of 2.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication application(argc, argv);
    kovra::SharpPicturesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "sharp_pictures_test.moc"
