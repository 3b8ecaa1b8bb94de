// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture.h"

#include <QFile>
#include <QImageReader>

#include "platform/exceptions.h"

namespace kovra {

namespace {

std::string LowerExtension(const std::string& fileName) {
    const auto slash = fileName.find_last_of('/');
    const auto dot = fileName.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string extension = fileName.substr(dot + 1);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

}  // namespace

QImage LoadPicture(const std::string& fileName) {
    const std::string extension = LowerExtension(fileName);
    const char* invalid = nullptr;
    if (extension == "ico") {
        invalid = "Icon image is not valid";
    } else if (extension == "bmp") {
        invalid = "Bitmap image is not valid";
    } else {
        throw EInvalidGraphic("Unknown picture file extension (." + extension + ")");
    }

    QFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError("Cannot open file " + fileName);
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFOpenError("Cannot open file " + fileName);

    QImageReader reader(&file);
    file.seek(0);
    reader.setFormat(QByteArray::fromStdString(extension));
    reader.setDecideFormatFromContent(false);
    QImage best;
    do {
        QImage image = reader.read();
        if (image.isNull())
            break;
        if (best.isNull() || image.width() * image.height() > best.width() * best.height()) {
            best = std::move(image);
        }
    } while (reader.jumpToNextImage());
    if (best.isNull() || data.isEmpty())
        throw EInvalidGraphic(invalid);
    return best;
}

}  // namespace kovra
