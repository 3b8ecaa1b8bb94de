// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <cerrno>
#include <cstdlib>

#include "platform/exceptions.h"

namespace kovra {

namespace {

// The memory, in megabytes, that decoding one picture may take: a 256 x 256
// icon needs a quarter of one.
constexpr int kDecodeLimitMb = 16;

// The extension as written: what follows the last dot of the name's last part.
std::string Extension(const std::string& fileName) {
    const auto slash = fileName.find_last_of('/');
    const auto dot = fileName.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return fileName.substr(dot + 1);
}

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The file's bytes, at most kMaxPictureFileBytes of them; nothing more is read.
QByteArray ReadPictureFile(const std::string& fileName, const char* invalid) {
    const std::string cannotOpen = "Cannot open file " + fileName;
    // O_NONBLOCK: a FIFO or a device must not keep the program waiting; they are
    // refused as soon as fstat shows what they are.
    const FileDescriptor file(
        ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat st {};
    if (file.get() < 0 || fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw EFOpenError(cannotOpen);
    QByteArray data;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(file.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EFOpenError(cannotOpen);
        if (n == 0)
            return data;
        data.append(chunk, n);
        if (static_cast<std::size_t>(data.size()) > kMaxPictureFileBytes)
            throw EInvalidGraphic(invalid);
    }
}

// QImageReader's allocation limit is process-wide; it is lowered only while a
// picture from a file is decoded.
class DecodeLimit {
public:
    DecodeLimit() : previous_(QImageReader::allocationLimit()) {
        QImageReader::setAllocationLimit(kDecodeLimitMb);
    }
    ~DecodeLimit() { QImageReader::setAllocationLimit(previous_); }
    DecodeLimit(const DecodeLimit&) = delete;
    DecodeLimit& operator=(const DecodeLimit&) = delete;

private:
    int previous_;
};

// Whether an image of size a is nearer to preferred than one of size b, as the
// header of LoadPicture tells. A size that is not known is the farthest.
bool Nearer(QSize a, QSize b, QSize preferred) {
    if (!a.isValid() || !b.isValid())
        return a.isValid();
    const int distanceA =
        std::abs(a.width() - preferred.width()) + std::abs(a.height() - preferred.height());
    const int distanceB =
        std::abs(b.width() - preferred.width()) + std::abs(b.height() - preferred.height());
    if (distanceA != distanceB)
        return distanceA < distanceB;
    return qint64{a.width()} * a.height() > qint64{b.width()} * b.height();
}

}  // namespace

QImage LoadPicture(const std::string& fileName, QSize preferredSize) {
    const std::string extension = Extension(fileName);
    const std::string format = Lower(extension);
    const char* invalid = nullptr;
    if (format == "ico") {
        invalid = "Icon image is not valid";
    } else if (format == "bmp") {
        invalid = "Bitmap image is not valid";
    } else {
        throw EInvalidGraphic("Unknown picture file extension (." + extension + ")");
    }

    QBuffer buffer;
    buffer.setData(ReadPictureFile(fileName, invalid));
    buffer.open(QIODevice::ReadOnly);
    const DecodeLimit limit;
    QImageReader reader(&buffer, QByteArray::fromStdString(format));
    reader.setDecideFormatFromContent(false);

    // The sizes come from the icon's directory, so only the chosen image is
    // decoded, however many the icon lists.
    int chosen = 0;
    QSize chosenSize;
    const int count = reader.imageCount();
    for (int i = 0; i < count && reader.jumpToImage(i); ++i) {
        const QSize size = reader.size();
        if (Nearer(size, chosenSize, preferredSize)) {
            chosen = i;
            chosenSize = size;
        }
    }
    reader.jumpToImage(chosen);
    const QImage image = reader.read();
    if (image.isNull())
        throw EInvalidGraphic(invalid);
    return image;
}

}  // namespace kovra
