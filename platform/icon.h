// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The icon picture object: one picture and the 32-bit handle by which the shell
// finds that picture. The picture is its image, with, where it has them, the
// same picture drawn at other sizes, so that the shell shows a drawing at every
// size it asks for. The handle belongs to the current picture: it changes when
// the picture does and is given back when the object is freed. An empty picture
// has handle 0.

#include <QIcon>
#include <QImage>
#include <QList>

#include "platform/windows_types.h"

namespace kovra {

class TIcon {
public:
    TIcon() = default;
    ~TIcon();
    TIcon(const TIcon&) = delete;
    TIcon& operator=(const TIcon&) = delete;

    // Copies the other picture, with all its sizes, into this one.
    void Assign(const TIcon& source) { SetImages(source.images_); }
    // Reads picture data straight into the object.
    void SetImage(const QImage& image) { SetImages({image}); }
    // The picture's image first, then its drawings at other sizes.
    void SetImages(const QList<QImage>& images);

    const QImage& Image() const;
    const QList<QImage>& Images() const { return images_; }
    bool Empty() const { return Image().isNull(); }
    HICON Handle() const { return handle_; }

private:
    QList<QImage> images_;
    HICON handle_ = 0;
};

// One icon of the given drawings of a picture, each shown at its own size.
QIcon IconOfImages(const QList<QImage>& images);

// The image an icon handle names; a null image when it names none.
QImage IconImage(HICON icon);
// The picture an icon handle names, at each size it was drawn at; an empty icon
// when it names none.
QIcon IconPicture(HICON icon);

}  // namespace kovra
