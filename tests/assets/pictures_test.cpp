// SPDX-License-Identifier: GPL-3.0-or-later
// The program's pictures: the embedded ones load without any image plugin, the
// flag icon files load with the icon reader, and each has its stated size and
// colour depth.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QtEndian>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/drawn_picture.h"
#include "platform/picture.h"

namespace kovra {
namespace {

const std::string kAssets = KOVRA_ASSETS_DIR;

// Start-up must not need image plugins: with none to be found, the embedded
// pictures still load.
class EmbeddedPictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        paths_ = QCoreApplication::libraryPaths();
        QCoreApplication::setLibraryPaths({});
        ASSERT_FALSE(QImageReader::supportedImageFormats().contains("ico"))
            << "image plugins were loaded before the test";
    }
    void TearDown() override { QCoreApplication::setLibraryPaths(paths_); }

private:
    QStringList paths_;
};

// Every glyph: two square images, normal and disabled, on olive, the colour that
// the bottom-left pixel makes transparent.
void CheckGlyphs() {
    for (const char* resource : {":/kovra/exit_glyph.bmp", ":/kovra/row_glyph.bmp",
                                 ":/kovra/row_glyph_on_dark.bmp", ":/kovra/exit_glyph@2x.bmp",
                                 ":/kovra/row_glyph@2x.bmp", ":/kovra/row_glyph_on_dark@2x.bmp"}) {
        SCOPED_TRACE(resource);
        const QImage image(resource);
        ASSERT_FALSE(image.isNull());
        const int side = image.height();
        const QRgb olive = qRgb(0x80, 0x80, 0x00);
        EXPECT_EQ(image.pixel(0, image.height() - 1), olive);
        // Both halves draw something, and the disabled half differs from the normal.
        const QImage normal = image.copy(0, 0, side, side);
        const QImage disabled = image.copy(side, 0, side, side);
        EXPECT_NE(normal, disabled);
        for (const QImage& half : {normal, disabled}) {
            int drawn = 0;
            for (int y = 0; y < side; ++y) {
                for (int x = 0; x < side; ++x)
                    drawn += half.pixel(x, y) != olive;
            }
            EXPECT_GT(drawn, side * side / 25);
        }
    }
}

const char* const kFlags[] = {"Flgitaly", "Flgusa02", "Flgfran", "Flggerm",  "Flgspain", "Flgneth",
                              "Flguk",    "Flgjapan", "Flgbelg", "Flgswitz", "Free"};

void CheckRowPictures() {
    for (const char* flag : kFlags) {
        for (const auto& [name, side] : {std::pair{"%1.png", 32}, std::pair{"%1@2x.png", 64}}) {
            const QString resource = QString(":/kovra/flags/") + QString(name).arg(flag);
            SCOPED_TRACE(resource.toStdString());
            const QImage image(resource);
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.size(), QSize(side, side));
            EXPECT_TRUE(image.hasAlphaChannel());
        }
    }
}

TEST_F(EmbeddedPictureTest, LoadWithoutPlugins) {
    const struct {
        const char* resource;
        QSize size;
        int depth;  // bits per pixel as stored: 4 shows as 16 colours
    } pictures[] = {
        {":/kovra/euro_icon.bmp", {32, 32}, 4},
        {":/kovra/euro_icon_16.bmp", {16, 16}, 4},
        {":/kovra/euro_icon_22.bmp", {22, 22}, 4},
        {":/kovra/euro_icon_24.bmp", {24, 24}, 4},
        {":/kovra/euro_icon_48.bmp", {48, 48}, 4},
        {":/kovra/euro_icon_64.bmp", {64, 64}, 4},
        {":/kovra/euro_bitmap.bmp", {32, 32}, 4},
        {":/kovra/euro_bitmap@2x.bmp", {64, 64}, 4},
        {":/kovra/exit_glyph.bmp", {32, 16}, 4},
        {":/kovra/exit_glyph@2x.bmp", {64, 32}, 4},
        {":/kovra/row_glyph.bmp", {32, 16}, 4},
        {":/kovra/row_glyph@2x.bmp", {64, 32}, 4},
        {":/kovra/row_glyph_on_dark.bmp", {32, 16}, 4},
        {":/kovra/row_glyph_on_dark@2x.bmp", {64, 32}, 4},
        {":/kovra/program_icon.bmp", {112, 138}, 24},
        {":/kovra/program_icon@2x.bmp", {224, 276}, 24},
    };
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.resource);
        const QImage image(picture.resource);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), picture.size);
        if (picture.depth == 4) {
            EXPECT_EQ(image.format(), QImage::Format_Indexed8);
            EXPECT_LE(image.colorCount(), 16);
        } else {
            EXPECT_EQ(image.format(), QImage::Format_RGB32);
        }
    }
    CheckGlyphs();
    CheckRowPictures();
}

TEST(DesktopIconTest, OneRenditionPerSize) {
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const QImage image(QString::fromStdString(kAssets) +
                           QString("/icons/hicolor/%1x%1/apps/kovra.png").arg(size));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(size, size));
    }
}

// The directory of an icon file: the bits per pixel and the size of each image.
struct IconEntry {
    int width, height, bits;
};

std::vector<IconEntry> IconDirectory(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    const auto byte = [&](int at) { return static_cast<std::uint8_t>(data.at(at)); };
    const auto word = [&](int at) { return byte(at) | byte(at + 1) << 8; };
    std::vector<IconEntry> entries;
    if (data.size() < 6 || word(0) != 0 || word(2) != 1)
        return entries;
    for (int i = 0; i < word(4) && 6 + 16 * (i + 1) <= data.size(); ++i) {
        const int at = 6 + 16 * i;
        entries.push_back({byte(at), byte(at + 1), word(at + 6)});
    }
    return entries;
}

TEST(FlagIconFileTest, EachHoldsA32And16And64ImageThatTheIconReaderLoads) {
    for (const char* flag : kFlags) {
        const std::string path = kAssets + "/flags/" + flag + ".ico";
        SCOPED_TRACE(path);
        const int bits = std::string(flag) == "Free" ? 8 : 4;
        const std::vector<IconEntry> entries = IconDirectory(path);
        ASSERT_EQ(entries.size(), 3u);
        const int sides[] = {32, 16, 64};
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].width, sides[i]);
            EXPECT_EQ(entries[i].height, sides[i]);
            EXPECT_EQ(entries[i].bits, bits);
        }

        QImageReader reader(QString::fromStdString(path), "ico");
        reader.setDecideFormatFromContent(false);
        EXPECT_EQ(reader.imageCount(), 3);
        std::vector<QSize> sizes;
        do {
            const QImage image = reader.read();
            ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
            sizes.push_back(image.size());
        } while (reader.jumpToNextImage());
        EXPECT_EQ(sizes, (std::vector<QSize>{{32, 32}, {16, 16}, {64, 64}}));
        // The program's picture loader takes the image nearest to 32 x 32, and at
        // a device pixel ratio of 2 the one nearest to 64 x 64.
        EXPECT_EQ(LoadPicture(path).size(), QSize(32, 32));
        EXPECT_EQ(LoadPicture(path, QSize(64, 64)).size(), QSize(64, 64));
        // The embedded row picture of the table is the same drawing.
        for (const auto& [side, name] : {std::pair{32, "%1.png"}, std::pair{64, "%1@2x.png"}}) {
            const QImage row(QString(":/kovra/flags/") + QString(name).arg(flag));
            EXPECT_EQ(LoadPicture(path, QSize(side, side)).convertToFormat(QImage::Format_ARGB32),
                      row.convertToFormat(QImage::Format_ARGB32));
        }
    }
}

TEST(FlagIconFileTest, ProgramIconHoldsEverySizeIn16Colours) {
    const std::vector<IconEntry> entries = IconDirectory(kAssets + "/euro.ico");
    ASSERT_EQ(entries.size(), 6u);
    const int sides[] = {32, 16, 22, 24, 48, 64};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].width, sides[i]);
        EXPECT_EQ(entries[i].bits, 4);
        // The same drawing as the program's embedded icon of that size.
        const QString resource = sides[i] == 32 ? QString(":/kovra/euro_icon.bmp")
                                                : QString(":/kovra/euro_icon_%1.bmp").arg(sides[i]);
        EXPECT_EQ(LoadPicture(kAssets + "/euro.ico", QSize(sides[i], sides[i]))
                      .convertToFormat(QImage::Format_RGB32),
                  QImage(resource).convertToFormat(QImage::Format_RGB32));
    }
    EXPECT_EQ(LoadPicture(kAssets + "/euro.ico").size(), QSize(32, 32));
}

// Each drawing for a device pixel ratio of 2 is drawn, not the small one with
// every pixel doubled.
TEST(DrawingsAtTwiceTheSizeTest, AreNotTheSmallOnesEnlarged) {
    const char* const pictures[] = {":/kovra/euro_bitmap.bmp",  ":/kovra/exit_glyph.bmp",
                                    ":/kovra/row_glyph.bmp",    ":/kovra/row_glyph_on_dark.bmp",
                                    ":/kovra/program_icon.bmp", ":/kovra/flags/Flguk.png"};
    for (const char* resource : pictures) {
        SCOPED_TRACE(resource);
        const QImage small = QImage(resource).convertToFormat(QImage::Format_ARGB32);
        const QImage large = QImage(TwiceName(resource)).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(large.size(), small.size() * 2);
        EXPECT_NE(large, small.scaled(large.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
    }
}

// At a device pixel ratio of 1 the pictures are those the program has always
// shown, byte for byte: the files, and the 32 x 32 and 16 x 16 images of the icon
// files. The rows' tick is left out: its green was darkened to read on light
// button faces.
TEST(DrawingsAtRatioOneTest, StayAsTheyWere) {
    const struct {
        const char* file;
        const char* sha256;  // first 16 hex digits
    } pictures[] = {
        {"euro.ico", "027b02eea9a798c0"},
        {"flags/Flgbelg.ico", "d43e72f49e9560c3"},
        {"flags/Flgfran.ico", "9e07e0e5b36b1110"},
        {"flags/Flggerm.ico", "58123b04361245a1"},
        {"flags/Flgitaly.ico", "e98ca015b0c53629"},
        {"flags/Flgjapan.ico", "27a9fe85b44200c9"},
        {"flags/Flgneth.ico", "e7aed5c509e60336"},
        {"flags/Flgspain.ico", "f3f0c5d6ace8abc6"},
        {"flags/Flgswitz.ico", "4800335ce7c68577"},
        {"flags/Flguk.ico", "8e58ffdc07038300"},
        {"flags/Flgusa02.ico", "19cf65496e5d77a8"},
        {"flags/Free.ico", "a12ea86b49508d27"},
        {"resources/euro_bitmap.bmp", "963b476daf6fdcda"},
        {"resources/euro_icon.bmp", "963b476daf6fdcda"},
        {"resources/exit_glyph.bmp", "2d5c29a7d9dbc92c"},
        {"resources/program_icon.bmp", "62bc7fa4bc84a8b6"},
        {"resources/flags/Flgbelg.png", "7584622c8badcca9"},
        {"resources/flags/Flgfran.png", "71a34da7d202c866"},
        {"resources/flags/Flggerm.png", "fd4703d3932faa60"},
        {"resources/flags/Flgitaly.png", "ee00734bfae0eef8"},
        {"resources/flags/Flgjapan.png", "736563c8ad6dce6b"},
        {"resources/flags/Flgneth.png", "4ba7864c7a4956df"},
        {"resources/flags/Flgspain.png", "04d879a2cde04fd0"},
        {"resources/flags/Flgswitz.png", "973bc0779d266906"},
        {"resources/flags/Flguk.png", "9275f41d5da0afdc"},
        {"resources/flags/Flgusa02.png", "eecf32f6071fc461"},
        {"resources/flags/Free.png", "16e0d81f7309ffba"},
    };
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.file);
        QFile file(QString::fromStdString(kAssets + "/") + picture.file);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray data = file.readAll();
        if (QByteArray(picture.file).endsWith(".ico")) {
            // The images' own bytes, as the directory's first two entries place them.
            const QByteArray whole = data;
            const auto dword = [&whole](int at) {
                return static_cast<int>(qFromLittleEndian<quint32>(whole.constData() + at));
            };
            data.clear();
            for (int entry = 0; entry < 2; ++entry)
                data += whole.mid(dword(6 + 16 * entry + 12), dword(6 + 16 * entry + 8));
        }
        EXPECT_EQ(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex().left(16),
                  QByteArray(picture.sha256));
    }
}

}  // namespace
}  // namespace kovra
