// SPDX-License-Identifier: GPL-3.0-or-later
// The program's pictures: the embedded ones load without any image plugin, the
// flag icon files load with the icon reader, and each has its stated size and
// colour depth.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <cstdint>
#include <string>
#include <vector>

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

// Both glyphs: two 16 x 16 images, normal and disabled, on olive, the colour that
// the bottom-left pixel makes transparent.
void CheckGlyphs() {
    for (const char* resource : {":/kovra/exit_glyph.bmp", ":/kovra/row_glyph.bmp"}) {
        SCOPED_TRACE(resource);
        const QImage image(resource);
        ASSERT_FALSE(image.isNull());
        const QRgb olive = qRgb(0x80, 0x80, 0x00);
        EXPECT_EQ(image.pixel(0, image.height() - 1), olive);
        // Both halves draw something, and the disabled half differs from the normal.
        const QImage normal = image.copy(0, 0, 16, 16);
        const QImage disabled = image.copy(16, 0, 16, 16);
        EXPECT_NE(normal, disabled);
        for (const QImage& half : {normal, disabled}) {
            int drawn = 0;
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 16; ++x)
                    drawn += half.pixel(x, y) != olive;
            }
            EXPECT_GT(drawn, 10);
        }
    }
}

const char* const kFlags[] = {"Flgitaly", "Flgusa02", "Flgfran", "Flggerm",  "Flgspain", "Flgneth",
                              "Flguk",    "Flgjapan", "Flgbelg", "Flgswitz", "Free"};

void CheckRowPictures() {
    for (const char* flag : kFlags) {
        SCOPED_TRACE(flag);
        const QImage image(QString(":/kovra/flags/%1.png").arg(flag));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(32, 32));
        EXPECT_TRUE(image.hasAlphaChannel());
    }
}

TEST_F(EmbeddedPictureTest, LoadWithoutPlugins) {
    const struct {
        const char* resource;
        QSize size;
        int depth;  // bits per pixel as stored: 4 shows as 16 colours
    } pictures[] = {
        {":/kovra/euro_icon.bmp", {32, 32}, 4},       {":/kovra/euro_bitmap.bmp", {32, 32}, 4},
        {":/kovra/exit_glyph.bmp", {32, 16}, 4},      {":/kovra/row_glyph.bmp", {32, 16}, 4},
        {":/kovra/program_icon.bmp", {112, 138}, 24},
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

TEST(FlagIconFileTest, EachHoldsA32And16ImageThatTheIconReaderLoads) {
    for (const char* flag : kFlags) {
        const std::string path = kAssets + "/flags/" + flag + ".ico";
        SCOPED_TRACE(path);
        const int bits = std::string(flag) == "Free" ? 8 : 4;
        const std::vector<IconEntry> entries = IconDirectory(path);
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].width, 32);
        EXPECT_EQ(entries[0].height, 32);
        EXPECT_EQ(entries[1].width, 16);
        EXPECT_EQ(entries[1].height, 16);
        for (const IconEntry& entry : entries)
            EXPECT_EQ(entry.bits, bits);

        QImageReader reader(QString::fromStdString(path), "ico");
        reader.setDecideFormatFromContent(false);
        EXPECT_EQ(reader.imageCount(), 2);
        std::vector<QSize> sizes;
        do {
            const QImage image = reader.read();
            ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
            sizes.push_back(image.size());
        } while (reader.jumpToNextImage());
        EXPECT_EQ(sizes, (std::vector<QSize>{{32, 32}, {16, 16}}));
        // The program's picture loader takes the image nearest to 32 x 32.
        EXPECT_EQ(LoadPicture(path).size(), QSize(32, 32));
    }
}

TEST(FlagIconFileTest, ProgramIconHoldsA32And16ImageIn16Colours) {
    const std::vector<IconEntry> entries = IconDirectory(kAssets + "/euro.ico");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].width, 32);
    EXPECT_EQ(entries[1].width, 16);
    for (const IconEntry& entry : entries)
        EXPECT_EQ(entry.bits, 4);
    EXPECT_EQ(LoadPicture(kAssets + "/euro.ico").size(), QSize(32, 32));
}

}  // namespace
}  // namespace kovra
