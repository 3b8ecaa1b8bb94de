// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace kovra {

// The text with every decimal digit of another script (Arabic-Indic, Persian,
// Devanagari, Bengali and the others) written as the ASCII digit of the same
// value, which is how amounts are read.
QString WithAsciiDigits(QString text);

}  // namespace kovra
