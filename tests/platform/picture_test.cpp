// SPDX-License-Identifier: GPL-3.0-or-later
// The picture loader on what a flag file name in a hand-edited settings file can
// point at: things that are not files, files that are not pictures, pictures
// too large or with many images, names in other encodings.

#include "platform/picture.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/message_dialog.h"
#include "tests/support/bytes_read.h"
#include "tests/support/work_dir.h"

namespace kovra {

namespace {

const std::string kFlag = std::string(KOVRA_ASSETS_DIR) + "/flags/Flgitaly.ico";
const std::string kPng = std::string(KOVRA_ASSETS_DIR) + "/icons/hicolor/32x32/apps/kovra.png";

void AppendLittleEndian(std::string& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// One image of an icon: its size and the colour that fills it.
struct IconImage {
    int width;
    int height;
    QRgb colour;
};

// The bytes of a 32-bit bitmap inside an icon: header, pixels, an all-opaque mask.
std::string IconBitmap(const IconImage& image) {
    std::string bytes;
    AppendLittleEndian(bytes, 40, 4);
    AppendLittleEndian(bytes, image.width, 4);
    AppendLittleEndian(bytes, 2 * image.height, 4);  // the colours, then the mask
    AppendLittleEndian(bytes, 1, 2);
    AppendLittleEndian(bytes, 32, 2);
    bytes.append(24, '\0');
    for (int i = 0; i < image.width * image.height; ++i)
        AppendLittleEndian(bytes, image.colour | 0xFF000000u, 4);
    bytes.append(static_cast<std::size_t>((image.width + 31) / 32 * 4 * image.height), '\0');
    return bytes;
}

// An icon file listing entries; each entry names one of the bitmaps by its index.
std::string IconFile(const std::vector<IconImage>& images, const std::vector<int>& entries) {
    std::string directory;
    AppendLittleEndian(directory, 0, 2);
    AppendLittleEndian(directory, 1, 2);
    AppendLittleEndian(directory, static_cast<std::uint32_t>(entries.size()), 2);
    std::string data;
    std::vector<std::size_t> offsets;
    std::vector<std::size_t> sizes;
    const std::size_t dataStart = 6 + 16 * entries.size();
    for (const IconImage& image : images) {
        const std::string bitmap = IconBitmap(image);
        offsets.push_back(dataStart + data.size());
        sizes.push_back(bitmap.size());
        data += bitmap;
    }
    for (int index : entries) {
        const auto i = static_cast<std::size_t>(index);
        directory += static_cast<char>(images[i].width == 256 ? 0 : images[i].width);
        directory += static_cast<char>(images[i].height == 256 ? 0 : images[i].height);
        directory += '\0';
        directory += '\0';
        AppendLittleEndian(directory, 1, 2);
        AppendLittleEndian(directory, 32, 2);
        AppendLittleEndian(directory, static_cast<std::uint32_t>(sizes[i]), 4);
        AppendLittleEndian(directory, static_cast<std::uint32_t>(offsets[i]), 4);
    }
    return directory + data;
}

std::vector<int> AllOf(std::size_t count) {
    std::vector<int> entries;
    for (std::size_t i = 0; i < count; ++i)
        entries.push_back(static_cast<int>(i));
    return entries;
}

// A run-length encoded 8-bit bitmap of width x height pixels whose data ends at
// once: a few hundred bytes that decode to width x height bytes of memory.
std::string CompressedBitmap(int width, int height) {
    const std::uint32_t dataOffset = 14 + 40 + 256 * 4;
    std::string bytes = "BM";
    AppendLittleEndian(bytes, dataOffset + 2, 4);
    AppendLittleEndian(bytes, 0, 4);
    AppendLittleEndian(bytes, dataOffset, 4);
    AppendLittleEndian(bytes, 40, 4);
    AppendLittleEndian(bytes, width, 4);
    AppendLittleEndian(bytes, height, 4);
    AppendLittleEndian(bytes, 1, 2);
    AppendLittleEndian(bytes, 8, 2);
    AppendLittleEndian(bytes, 1, 4);  // BI_RLE8
    AppendLittleEndian(bytes, 2, 4);
    bytes.append(16, '\0');
    for (int i = 0; i < 256; ++i)
        AppendLittleEndian(bytes, static_cast<std::uint32_t>(i * 0x010101), 4);
    bytes += std::string("\0\1", 2);  // end of bitmap
    return bytes;
}

// The message that LoadPicture raises for a file name, or "" when it loads.
std::string LoadError(const std::string& fileName) {
    try {
        LoadPicture(fileName);
        return "";
    } catch (const Exception& error) {
        return error.what();
    }
}

}  // namespace

class PictureTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempWorkDir> dir;

private slots:
    void init() { dir = std::make_unique<test::TempWorkDir>(); }
    void cleanup() { dir.reset(); }

    // Whatever the name points at, the loader answers at once with its message.
    void hostileFiles_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("a FIFO") << QByteArray("fifo.ico")
                                << QByteArray("Cannot open file fifo.ico");
        QTest::newRow("a link to /dev/zero")
            << QByteArray("zero.ico") << QByteArray("Cannot open file zero.ico");
        QTest::newRow("a link to /dev/null")
            << QByteArray("null.ico") << QByteArray("Cannot open file null.ico");
        QTest::newRow("a directory")
            << QByteArray("folder.ico") << QByteArray("Cannot open file folder.ico");
        QTest::newRow("a socket") << QByteArray("socket.ico")
                                  << QByteArray("Cannot open file socket.ico");
        QTest::newRow("missing") << QByteArray("missing.ico")
                                 << QByteArray("Cannot open file missing.ico");
        QTest::newRow("empty file")
            << QByteArray("empty.ico") << QByteArray("Icon image is not valid");
        QTest::newRow("truncated icon")
            << QByteArray("truncated.ico") << QByteArray("Icon image is not valid");
        QTest::newRow("a PNG named .ico")
            << QByteArray("png.ico") << QByteArray("Icon image is not valid");
        QTest::newRow("an icon named .bmp")
            << QByteArray("icon.bmp") << QByteArray("Bitmap image is not valid");
        QTest::newRow("a 2 GB icon")
            << QByteArray("huge.ico") << QByteArray("Icon image is not valid");
        QTest::newRow("a file just over the bound")
            << QByteArray("big.ico") << QByteArray("Icon image is not valid");
        QTest::newRow("a compressed bitmap that would take 36 MB")
            << QByteArray("greedy.bmp") << QByteArray("Bitmap image is not valid");
        QTest::newRow("upper-case extension shown as written")
            << QByteArray("flag.PNG") << QByteArray("Unknown picture file extension (.PNG)");
        QTest::newRow("mixed-case extension shown as written")
            << QByteArray("flag.Gif") << QByteArray("Unknown picture file extension (.Gif)");
        QTest::newRow("no extension")
            << QByteArray("") << QByteArray("Unknown picture file extension (.)");
        QTest::newRow("Latin-1 name, missing")
            << QByteArray("Fl\xe9g.ico") << QByteArray("Cannot open file Fl\xe9g.ico");
    }
    void hostileFiles() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, message);
        QVERIFY(mkfifo("fifo.ico", 0644) == 0);
        std::filesystem::create_symlink("/dev/zero", "zero.ico");
        std::filesystem::create_symlink("/dev/null", "null.ico");
        std::filesystem::create_directory("folder.ico");
        const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, "socket.ico");
        QVERIFY(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
        test::WriteFileBytes("empty.ico", "");
        const std::string flag = test::ReadFileBytes(kFlag);
        // Cut inside the 32 x 32 image, the one the loader takes.
        test::WriteFileBytes("truncated.ico", flag.substr(0, 400));
        test::WriteFileBytes("png.ico", test::ReadFileBytes(kPng));
        test::WriteFileBytes("icon.bmp", flag);
        test::WriteFileBytes("huge.ico", flag);
        std::filesystem::resize_file("huge.ico", std::uintmax_t{2} << 30);  // sparse
        test::WriteFileBytes("big.ico", flag);
        std::filesystem::resize_file("big.ico", kMaxPictureFileBytes + 1);
        test::WriteFileBytes("greedy.bmp", CompressedBitmap(6000, 6000));
        test::WriteFileBytes("flag.PNG", test::ReadFileBytes(kPng));

        const std::uint64_t before = test::BytesReadByProcess();
        QCOMPARE(QByteArray::fromStdString(LoadError(name.toStdString())), message);
        // Nothing is read beyond the bound, whatever the file's size.
        QVERIFY(test::BytesReadByProcess() - before < 2 * kMaxPictureFileBytes);
        close(listener);
    }

    void flagFilesLoadWhateverTheNameOrTheExtensionsCase_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("as shipped") << QByteArray("Flgitaly.ico");
        QTest::newRow("upper-case extension") << QByteArray("FLGITALY.ICO");
        QTest::newRow("Latin-1 name") << QByteArray("Fl\xe9g.ico");
        QTest::newRow("Windows-1252 name") << QByteArray("Fl\x9ag.Ico");
    }
    void flagFilesLoadWhateverTheNameOrTheExtensionsCase() {
        QFETCH(QByteArray, name);
        std::filesystem::copy_file(kFlag, name.toStdString());
        QCOMPARE(LoadPicture(name.toStdString()).size(), QSize(32, 32));
    }

    // The same kind of bitmap, of a size a picture may have, loads.
    void compressedBitmapOfAPlainSizeLoads() {
        test::WriteFileBytes("small.bmp", CompressedBitmap(300, 200));
        QCOMPARE(LoadPicture("small.bmp").size(), QSize(300, 200));
    }

    // The image nearest to 32 x 32: width and height differences added; a tie
    // goes to the larger image, a tie in size to the first.
    void iconWithManySizes_data() {
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<int>("chosen");
        QTest::newRow("256, 48, 32, 16") << QList<int>{256, 48, 32, 16} << 2;
        QTest::newRow("16, 32, 256") << QList<int>{16, 32, 256} << 1;
        QTest::newRow("256 and 16") << QList<int>{256, 16} << 1;
        QTest::newRow("16 and 48 are as near") << QList<int>{16, 48} << 1;
        QTest::newRow("48 and 16 are as near") << QList<int>{48, 16} << 0;
        QTest::newRow("24 and 40 are as near") << QList<int>{24, 40} << 1;
        QTest::newRow("64 and 256") << QList<int>{64, 256} << 0;
        QTest::newRow("256 only") << QList<int>{256} << 0;
        QTest::newRow("two of 32") << QList<int>{32, 32} << 0;
    }
    void iconWithManySizes() {
        QFETCH(QList<int>, sizes);
        QFETCH(int, chosen);
        std::vector<IconImage> images;
        for (int i = 0; i < sizes.size(); ++i)
            images.push_back({sizes[i], sizes[i], qRgb(10 * i, 100, 200)});
        test::WriteFileBytes("many.ico", IconFile(images, AllOf(images.size())));
        const QImage image = LoadPicture("many.ico");
        QCOMPARE(image.size(), QSize(sizes[chosen], sizes[chosen]));
        QCOMPARE(image.pixel(0, 0), images[static_cast<std::size_t>(chosen)].colour | 0xFF000000u);
    }

    // An icon that lists its 256 x 256 image thousands of times: only the chosen
    // image is decoded.
    void iconListingOneLargeImageManyTimes() {
        const std::vector<IconImage> images = {{256, 256, qRgb(1, 2, 3)}, {32, 32, qRgb(4, 5, 6)}};
        std::vector<int> entries(20000, 0);
        entries.push_back(1);
        test::WriteFileBytes("many.ico", IconFile(images, entries));
        const QImage image = LoadPicture("many.ico");
        QCOMPARE(image.size(), QSize(32, 32));
        QCOMPARE(image.pixel(0, 0), qRgb(4, 5, 6));
    }

    void preferredSizeIsAParameter() {
        const std::vector<IconImage> images = {{16, 16, qRgb(1, 1, 1)}, {48, 48, qRgb(2, 2, 2)}};
        test::WriteFileBytes("two.ico", IconFile(images, AllOf(2)));
        QCOMPARE(LoadPicture("two.ico", QSize(16, 16)).size(), QSize(16, 16));
        QCOMPARE(LoadPicture("two.ico", QSize(64, 64)).size(), QSize(48, 48));
    }

    // The error box shows a name that is not UTF-8 as readable text.
    void errorBoxShowsALatin1NameAsText() {
        Application().SetTitle("Kovra");
        const std::string message = LoadError("Fl\xe9g.ico");
        QString shown;
        QTimer::singleShot(0, this, [&] {
            QVERIFY(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }));
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            shown = box->text();
            box->close();
        });
        ShowErrorBox(message);
        QCOMPARE(shown, QString::fromUtf8("Cannot open file Fl\u00e9g.ico."));
    }
};

}  // namespace kovra

QTEST_MAIN(kovra::PictureTest)
#include "picture_test.moc"
