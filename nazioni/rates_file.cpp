// SPDX-License-Identifier: GPL-3.0-or-later
#include "nazioni/rates_file.h"

#include <algorithm>

#include "platform/textfile.h"

namespace kovra {

// Moves the rate texts between memory and disk, in array order both ways. A failed open leaves the
// caller's texts standing, such as the defaults built here. Loading also yields a stamp, which a
// later save compares with the file it finds to choose between a full write, a merge and no write.
RateTexts DefaultRateTexts(std::string_view decimalSeparator) {
    RateTexts texts;
    for (std::size_t row = 0; row < kCurrencyRowCount; ++row) {
        std::string& text = texts[row];
        for (char c : kCurrencyRows[row].defaultRate) {
            if (c == ',') {
                // With "." as separator, "1936,27" becomes "1936.27"; appending a string allows a
                // separator of several bytes.
                text += decimalSeparator;
            } else {
                text += c;
            }
        }
    }
    return texts;
}

void ReadRates(TextFileReader& reader, RateTexts& texts) {
    for (std::string& text : texts)
        text = reader.ReadLine();
}

void WriteRates(TextFileWriter& writer, const RateTexts& texts) {
    for (const std::string& text : texts)
        writer.WriteLine(text);
}

std::optional<OpenFailure> LoadRatesFile(const std::string& path, RateTexts& texts,
                                         FileStamp* seen) {
    OpenFailure failure{};
    std::optional<TextFileReader> file = TextFileReader::Open(path, &failure);
    // Stored before the lines are read, so the stamp is set even if reading then raises.
    if (seen != nullptr)
        *seen = file ? file->Stamp() : FileStamp{};
    if (!file)
        return failure;
    ReadRates(*file, texts);
    return std::nullopt;
}

std::optional<FileStamp> SaveRatesFile(const std::string& path, const RateTexts& texts,
                                       const ChangedLines& changed,
                                       const std::optional<FileStamp>& seen) {
    std::optional<TextFileWriter> file = TextFileWriter::Create(path);
    if (!file)
        return std::nullopt;
    RateTexts lines = texts;
    const auto changedCount = std::count(changed.begin(), changed.end(), true);
    // With all twelve lines changed, a merge would keep nothing from the file, so it is skipped.
    if (file->Found() != seen && changedCount < static_cast<long>(kRatesLineCount)) {
        // Another program wrote the file: the lines this run did not change keep
        // that program's text, and with none changed the file stays as it is.
        if (changedCount == 0)
            return file->Found();
        if (std::optional<TextFileReader> current = file->ReadFound()) {
            RateTexts now;
            ReadRates(*current, now);
            for (std::size_t line = 0; line < kRatesLineCount; ++line) {
                if (!changed[line])
                    lines[line] = std::move(now[line]);
            }
        }
    }
    WriteRates(*file, lines);
    // The returned stamp can serve as seen in the next save.
    return file->Commit();
}

}  // namespace kovra
