// SPDX-License-Identifier: GPL-3.0-or-later
#include "nazioni/rates_file.h"

#include "platform/textfile.h"

namespace kovra {

RateTexts DefaultRateTexts(std::string_view decimalSeparator) {
    RateTexts texts;
    for (std::size_t row = 0; row < kCurrencyRowCount; ++row) {
        std::string& text = texts[row];
        for (char c : kCurrencyRows[row].defaultRate) {
            if (c == ',') {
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

std::optional<OpenFailure> LoadRatesFile(const std::string& path, RateTexts& texts) {
    OpenFailure failure{};
    std::optional<TextFileReader> file = TextFileReader::Open(path, &failure);
    if (!file)
        return failure;
    ReadRates(*file, texts);
    return std::nullopt;
}

bool SaveRatesFile(const std::string& path, const RateTexts& texts) {
    std::optional<TextFileWriter> file = TextFileWriter::Create(path);
    if (!file)
        return false;
    WriteRates(*file, texts);
    file->Commit();
    return true;
}

}  // namespace kovra
