// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The rates file "nazioni.vlt": the currency table's eleven rate texts and the
// free row's currency name, one edit box text a line, each ending in CR LF.
// Texts are kept as typed: no trimming and no conversion to numbers.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/textfile.h"

namespace kovra {

inline constexpr char kRatesFileName[] = "nazioni.vlt";
inline constexpr char kRatesNotFound[] = "File nazioni.vlt non trovato";

// One row of the currency table.
struct CurrencyRow {
    std::string_view name;         // the currency's name; the free row's is typed by the user
    std::string_view defaultRate;  // written with "," for the decimal separator
    std::string_view flagFile;     // flag icon file, relative to the working directory
};

inline constexpr std::size_t kCurrencyRowCount = 11;
inline constexpr std::size_t kFreeRow = 10;

// The rows in screen order, top to bottom, which is also their order in the file.
inline constexpr std::array<CurrencyRow, kCurrencyRowCount> kCurrencyRows{{
    {"Lira", "1936,27", "Flgitaly.ico"},
    {"Dollaro", "1,170", "Flgusa02.ico"},
    {"FrancoF", "6,559", "Flgfran.ico"},
    {"Marco", "1,95583", "Flggerm.ico"},
    {"Peseta", "166,386", "Flgspain.ico"},
    {"FiorinoO", "2,203", "Flgneth.ico"},
    {"Sterlina", "0,71", "Flguk.ico"},
    {"Yen", "130,960", "Flgjapan.ico"},
    {"FrancoB", "40,339", "Flgbelg.ico"},
    {"FrancoS", "1,61", "Flgswitz.ico"},
    {"Freedom", "0", "Free.ico"},
}};

// The file's twelve lines: the eleven rate texts in row order, then the free
// row's currency name.
inline constexpr std::size_t kRatesLineCount = kCurrencyRowCount + 1;
inline constexpr std::size_t kFreeNameLine = kCurrencyRowCount;
using RateTexts = std::array<std::string, kRatesLineCount>;
// Which of the twelve lines this run changed since it last read or wrote them.
using ChangedLines = std::array<bool, kRatesLineCount>;
inline constexpr ChangedLines kAllLinesChanged{true, true, true, true, true, true,
                                               true, true, true, true, true, true};

// The table's texts before any file is read: the default rates written with the
// given decimal separator, so that they read back as numbers under the current
// locale, and an empty free name.
RateTexts DefaultRateTexts(std::string_view decimalSeparator);

// Reads the twelve lines into texts in order, each as soon as it is read. Lines
// missing at the end of the file read as empty; lines after the twelfth are not
// read.
void ReadRates(TextFileReader& reader, RateTexts& texts);
// Writes the twelve lines; EInOutError on an output error.
void WriteRates(TextFileWriter& writer, const RateTexts& texts);

// Loads the file at path into texts, each line as soon as it is read; nothing
// when the file was read, otherwise why it could not be opened, texts then being
// untouched. A read error part-way raises EInOutError, the lines read before it
// having their new texts. When seen is given, it receives the file's stamp (a
// default one when the file is missing).
std::optional<OpenFailure> LoadRatesFile(const std::string& path, RateTexts& texts,
                                         FileStamp* seen = nullptr);
// Saves texts to the file at path, under the writer's lock. When the file is
// no longer the one seen (this run's last read or write of it; nothing when
// unknown), only the changed lines are written over its current text, and with
// no line changed it is left as it is. The file's stamp afterwards; nothing,
// with the file untouched, when it cannot be created. An output error after
// that raises EInOutError and also leaves the old file as it was.
std::optional<FileStamp> SaveRatesFile(const std::string& path, const RateTexts& texts,
                                       const ChangedLines& changed = kAllLinesChanged,
                                       const std::optional<FileStamp>& seen = std::nullopt);

}  // namespace kovra
