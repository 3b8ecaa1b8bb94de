// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QSize>
#include <cstddef>
#include <string>

namespace kovra {

// The size the flag pictures are drawn at.
inline constexpr QSize kFlagPictureSize(32, 32);

// The most bytes a picture file may hold. Flag icons hold a few kilobytes; a
// larger file is refused without being read further.
inline constexpr std::size_t kMaxPictureFileBytes = std::size_t{1} << 20;

// Loads a picture file, its format chosen by the file-name extension (".ico" or
// ".bmp", in any case). Raises EInvalidGraphic "Unknown picture file extension
// (.ext)", the extension as written, for any other extension; EFOpenError
// "Cannot open file NAME" when the file cannot be opened or read, or is not a
// plain file (a FIFO, a device, a directory, a socket, a link to one of these);
// and EInvalidGraphic "Icon image is not valid" (or "Bitmap image is not valid")
// when its content is not such a picture or it holds more than
// kMaxPictureFileBytes.
//
// The name is opened by its bytes, whatever their encoding, and never waits for
// a writer or a device. The picture is decoded from memory, with a bound on the
// memory its header may ask for.
//
// Of an icon with several images, the one nearest to preferredSize is taken:
// the one whose width and height differ least from it, the two differences
// added; of two equally near, the larger (more pixels); of two of the same
// size, the first in the file.
QImage LoadPicture(const std::string& fileName, QSize preferredSize = kFlagPictureSize);

}  // namespace kovra
