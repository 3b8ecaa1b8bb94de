// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's embedded pictures come in two drawings: the one named, for a
// device pixel ratio of 1, and the same picture drawn at twice its size under
// the name with "@2x" before the extension. Sharp screens get the larger
// drawing instead of an enlarged small one.

#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>

namespace kovra {

// The resource name of a picture's drawing at twice its size:
// ":/kovra/exit_glyph.bmp" gives ":/kovra/exit_glyph@2x.bmp".
QString TwiceName(const QString& resource);

// The picture for a device pixel ratio: above 1, its drawing at twice the size,
// marked with ratio 2 so that it takes the place of the small one; at 1 (or
// without a larger drawing) the picture as named.
QPixmap DrawnPixmap(const QString& resource, qreal ratio);

// The program's icon, drawn at each size it is shown at: 32 x 32 first, then
// 16, 22, 24, 48 and 64 (32 at ratio 2).
QList<QImage> ProgramIconImages();
QIcon ProgramIcon();

}  // namespace kovra
