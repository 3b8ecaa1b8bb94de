// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The icon picture object: one image and the 32-bit handle by which the shell
// finds that image. The handle belongs to the current image: it changes when the
// image does and is given back when the object is freed. An empty picture has
// handle 0.

#include <QImage>

#include "platform/windows_types.h"

namespace kovra {

class TIcon {
public:
    TIcon() = default;
    ~TIcon();
    TIcon(const TIcon&) = delete;
    TIcon& operator=(const TIcon&) = delete;

    // Copies the other picture's image into this one.
    void Assign(const TIcon& source) { SetImage(source.image_); }
    // Reads picture data straight into the object.
    void SetImage(const QImage& image);

    const QImage& Image() const { return image_; }
    bool Empty() const { return image_.isNull(); }
    HICON Handle() const { return handle_; }

private:
    QImage image_;
    HICON handle_ = 0;
};

// The image an icon handle names; a null image when it names none.
QImage IconImage(HICON icon);

}  // namespace kovra
