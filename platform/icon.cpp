// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/icon.h"

#include <QPixmap>
#include <map>

namespace kovra {

namespace {

// Holds the pictures that icon handles name. TIcon registers its images under a new handle at each
// change and erases them when it is freed; IconImage and IconPicture look a handle up here, and a
// stale one finds nothing.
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
    // An empty picture holds handle 0, which Register never gives out, so erasing it does nothing.
    Icons().erase(handle_);
    images_ = images;
    // Registers only a list whose first image is not null, which lets IconImage call front()
    // unchecked.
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

QIcon IconOfImages(const QList<QImage>& images) {
    QIcon icon;
    for (const QImage& image : images) {
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

QIcon IconPicture(HICON icon) {
    const auto found = Icons().find(icon);
    return found == Icons().end() ? QIcon() : IconOfImages(found->second);
}

}  // namespace kovra
