// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/drawn_picture.h"

#include "platform/icon.h"

namespace kovra {

// Loads the program's embedded pictures, choosing a drawing by device pixel ratio, and gathers the
// icon's drawings into one QIcon.
QString TwiceName(const QString& resource) {
    const qsizetype dot = resource.lastIndexOf('.');
    return resource.left(dot) + "@2x" + resource.mid(dot);
}

QPixmap DrawnPixmap(const QString& resource, qreal ratio) {
    if (ratio > 1) {
        QPixmap twice(TwiceName(resource));
        if (!twice.isNull()) {
            // Set to 2 even for a screen ratio of 1.5: a 32-pixel drawing then still measures 16
            // in layout.
            twice.setDevicePixelRatio(2);
            return twice;
        }
    }
    return QPixmap(resource);
}

QList<QImage> ProgramIconImages() {
    QList<QImage> images{QImage(":/kovra/euro_icon.bmp")};
    for (const int size : {16, 22, 24, 48, 64})
        images.append(QImage(QString(":/kovra/euro_icon_%1.bmp").arg(size)));
    return images;
}

QIcon ProgramIcon() {
    return IconOfImages(ProgramIconImages());
}

}  // namespace kovra
