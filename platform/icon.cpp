// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/icon.h"

#include <map>

namespace kovra {

namespace {

std::map<HICON, QImage>& Icons() {
    static std::map<HICON, QImage> icons;
    return icons;
}

HICON Register(const QImage& image) {
    static HICON next = 0;
    do {
        ++next;
    } while (next == 0 || Icons().contains(next));
    Icons().emplace(next, image);
    return next;
}

}  // namespace

TIcon::~TIcon() {
    Icons().erase(handle_);
}

void TIcon::SetImage(const QImage& image) {
    Icons().erase(handle_);
    image_ = image;
    handle_ = image_.isNull() ? 0 : Register(image_);
}

QImage IconImage(HICON icon) {
    const auto found = Icons().find(icon);
    return found == Icons().end() ? QImage() : found->second;
}

}  // namespace kovra
