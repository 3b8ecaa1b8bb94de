// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/icon.h"

#include <QPixmap>
#include <map>

namespace kovra {

namespace {

std::map<HICON, QList<QImage>>& Icons() {
    static std::map<HICON, QList<QImage>> icons;
    return icons;
}

HICON Register(const QList<QImage>& images) {
    static HICON next = 0;
    do {
        ++next;
    } while (next == 0 || Icons().contains(next));
    Icons().emplace(next, images);
    return next;
}

}  // namespace

TIcon::~TIcon() {
    Icons().erase(handle_);
}

void TIcon::SetImages(const QList<QImage>& images) {
    Icons().erase(handle_);
    images_ = images;
    handle_ = Empty() ? 0 : Register(images_);
}

const QImage& TIcon::Image() const {
    static const QImage none;
    return images_.isEmpty() ? none : images_.front();
}

QImage IconImage(HICON icon) {
    const auto found = Icons().find(icon);
    return found == Icons().end() ? QImage() : found->second.front();
}

QIcon IconPicture(HICON icon) {
    QIcon picture;
    const auto found = Icons().find(icon);
    if (found == Icons().end())
        return picture;
    for (const QImage& image : found->second) {
        if (!image.isNull())
            picture.addPixmap(QPixmap::fromImage(image));
    }
    return picture;
}

}  // namespace kovra
