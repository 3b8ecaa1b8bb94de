// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The settings file "money.vlt": the main window's selection state, four lines
// (name, rate, decimals, flag file), each ending in CR LF.

#include <cstdint>
#include <optional>
#include <string>

#include "app/amount.h"
#include "platform/textfile.h"

namespace kovra {

inline constexpr char kSettingsFileName[] = "money.vlt";
inline constexpr char kSettingsNotFound[] = "File money.vlt non trovato";

// The selected currency, as the main window holds it.
struct Selection {
    Real48 Rate;            // units of the currency per 1 Euro
    std::string MoneyName;  // as shown in captions
    std::uint8_t Decimals = 0;
    std::string FlagFile;  // icon file, relative to the working directory
    friend bool operator==(const Selection&, const Selection&) = default;
};

// The settings file as this run last read or wrote it: the selection it then
// held for this run, and the file's stamp (a default one when there was no
// file, nothing when the file could not be read).
struct SettingsSeen {
    Selection selection;
    std::optional<FileStamp> stamp;
};

// The rate's 23-character text without line end: sign or blank, 15 significant
// digits as d.dddddddddddddd, "E", the exponent's sign and four digits.
std::string RateLine(const Real48& rate);

// Reads the four lines into selection, each field as soon as its line is read.
// A number line that does not match its syntax ends the read with EInOutError;
// a rate too large for Real48 with EOverflow, leaving Rate as it was.
void ReadSettings(TextFileReader& reader, Selection& selection);
void WriteSettings(TextFileWriter& writer, const Selection& selection);

// Loads the file at path into selection, each field as soon as its line is
// read, and records in seen the file and the selection as read. Nothing when it
// was read; otherwise why it could not be opened, selection then being
// untouched. Errors of ReadSettings propagate, seen then holding the fields read
// before the error.
std::optional<OpenFailure> LoadSettingsFile(const std::string& path, Selection& selection,
                                            SettingsSeen& seen);
// Why the settings are saved: a currency was chosen, or the program ends with
// what it holds.
enum class SettingsSave { Choice, Exit };

// Saves selection to the file at path, under the writer's lock. A choice is
// always written. At the end, when another program changed the file since seen
// and the selection is still the one seen, the file is left as that program
// made it. Once the four lines replace the file, seen becomes the new file.
// False, with the file untouched, when it cannot be created; an output error
// raises EInOutError.
bool SaveSettingsFile(const std::string& path, const Selection& selection, SettingsSeen& seen,
                      SettingsSave why);

}  // namespace kovra
