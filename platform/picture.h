// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <string>

namespace kovra {

// Loads a picture file, its format chosen by the file-name extension (".ico" or
// ".bmp", in any case). Raises EInvalidGraphic "Unknown picture file extension
// (.ext)" for any other extension, EFOpenError "Cannot open file NAME" when the
// file cannot be read, and EInvalidGraphic "Icon image is not valid" (or "Bitmap
// image is not valid") when its content is not such a picture. Of an icon with
// several images, the largest is taken.
QImage LoadPicture(const std::string& fileName);

}  // namespace kovra
