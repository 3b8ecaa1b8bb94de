// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The settings file "money.vlt": the main window's selection state, four lines
// (name, rate, decimals, flag file), each ending in CR LF.

#include <cstdint>
#include <string>

#include "app/amount.h"

namespace kovra {

class TextFileReader;
class TextFileWriter;

inline constexpr char kSettingsFileName[] = "money.vlt";
inline constexpr char kSettingsNotFound[] = "File money.vlt non trovato";

// The selected currency, as the main window holds it.
struct Selection {
    Real48 Rate;            // units of the currency per 1 Euro
    std::string MoneyName;  // as shown in captions
    std::uint8_t Decimals = 0;
    std::string FlagFile;  // icon file, relative to the working directory
};

// The rate's 23-character text without line end: sign or blank, 15 significant
// digits as d.dddddddddddddd, "E", the exponent's sign and four digits.
std::string RateLine(const Real48& rate);

// Reads the four lines into selection, each field as soon as its line is read.
// A number line that does not match its syntax ends the read with EInOutError;
// a rate too large for Real48 with EOverflow, leaving Rate as it was.
void ReadSettings(TextFileReader& reader, Selection& selection);
void WriteSettings(TextFileWriter& writer, const Selection& selection);

}  // namespace kovra
