// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Text as the data files store it: bytes meant as UTF-8 or, in a file written
// on an older system or edited by hand, single-byte text. The program keeps such
// bytes as they are and only shows them as readable text.

#include <string>
#include <string_view>

namespace kovra {

// True when bytes are well-formed UTF-8: no stray or missing continuation bytes,
// no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// The readable text of stored bytes, as UTF-8. Valid UTF-8 is its own text; any
// other bytes are read one character a byte, as Windows-1252 where it defines
// the byte and as Latin-1 otherwise, so that every byte stands for a character
// of its own and distinct bytes for distinct characters.
std::string StoredTextAsUtf8(std::string_view bytes);

}  // namespace kovra
