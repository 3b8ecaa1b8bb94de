// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings.h"

#include <cstdio>
#include <cstdlib>

#include "platform/textfile.h"

namespace kovra {

namespace {

// Turns the selected currency's settings into four text lines and back, in the same fixed order
// for reading and writing. Loading leaves in SettingsSeen the stamp and selection this run knows;
// saving compares against that record to decide whether an exit may replace the file, then renews
// it.
constexpr std::size_t kRateMaxLength = 64;
constexpr std::size_t kDecimalsMaxLength = 32;
constexpr int kRateDigits = 15;

}  // namespace

std::string RateLine(const Real48& rate) {
    const Extended value = FromReal48(rate);
    // Starting from all zeros means a zero rate needs no digit work: it comes out as "
    // 0.00000000000000E+0000".
    std::string line(23, '0');
    line[0] = value < 0 ? '-' : ' ';
    line[2] = '.';
    line[17] = 'E';
    int exponent = 0;
    if (value != 0) {
        // Every Real48 has an exact decimal expansion of fewer than 200 digits, so
        // this text holds the value exactly and the rounding below is exact too.
        char text[256];
        std::snprintf(text, sizeof text, "%.200Le", value);
        std::string digits;
        const char* p = text;
        for (; *p != 'e'; ++p) {
            if (*p >= '0' && *p <= '9')
                digits += *p;
        }
        exponent = std::atoi(p + 1);
        // Round to fifteen digits, a halfway case upwards.
        std::string kept = digits.substr(0, kRateDigits);
        // The sign is kept apart, so a half rounds away from zero. Trailing nines turn to zeros
        // until a digit can take the carry; if all fifteen are nines, 9.99999999999999|6 becomes
        // 1.00000000000000 with the exponent one higher.
        if (digits[kRateDigits] >= '5') {
            int i = kRateDigits - 1;
            while (i >= 0 && kept[i] == '9')
                kept[i--] = '0';
            if (i < 0) {
                kept.insert(kept.begin(), '1');
                kept.pop_back();
                ++exponent;
            } else {
                ++kept[i];
            }
        }
        line[1] = kept[0];
        line.replace(3, kRateDigits - 1, kept, 1, kRateDigits - 1);
    }
    line[18] = exponent < 0 ? '-' : '+';
    int magnitude = std::abs(exponent);  // at most 39
    // Filled from the right, so exponent 3 gives "0003".
    for (int i = 22; i >= 19; --i, magnitude /= 10)
        line[i] = static_cast<char>('0' + magnitude % 10);
    return line;
}

void ReadSettings(TextFileReader& reader, Selection& selection) {
    selection.MoneyName = reader.ReadLine();
    selection.Rate = ToReal48(ParseFileReal(reader.ReadNumber(kRateMaxLength)));
    selection.Decimals =
        static_cast<std::uint8_t>(ParseFileInteger(reader.ReadNumber(kDecimalsMaxLength)));
    selection.FlagFile = reader.ReadLine();
}

void WriteSettings(TextFileWriter& writer, const Selection& selection) {
    writer.WriteLine(selection.MoneyName);
    writer.WriteLine(RateLine(selection.Rate));
    writer.WriteLine(std::to_string(selection.Decimals));
    writer.WriteLine(selection.FlagFile);
}

std::optional<OpenFailure> LoadSettingsFile(const std::string& path, Selection& selection,
                                            SettingsSeen& seen) {
    OpenFailure failure{};
    std::optional<TextFileReader> file = TextFileReader::Open(path, &failure);
    if (!file) {
        // A missing file gets a default stamp, any other failure none. No stamp compares unequal
        // to every actual one, so an exit with an unchanged selection then leaves the file alone.
        seen = {selection, failure == OpenFailure::Missing ? std::optional<FileStamp>(FileStamp{})
                                                           : std::nullopt};
        return failure;
    }
    // Taken before parsing, so the stamp is recorded even if a malformed line throws.
    seen.stamp = file->Stamp();
    try {
        ReadSettings(*file, selection);
    } catch (...) {
        seen.selection = selection;
        throw;
    }
    seen.selection = selection;
    return std::nullopt;
}

bool SaveSettingsFile(const std::string& path, const Selection& selection, SettingsSeen& seen,
                      SettingsSave why) {
    std::optional<TextFileWriter> file = TextFileWriter::Create(path);
    if (!file)
        return false;
    // An end with nothing changed keeps another program's newer choice; a
    // choice is the user's latest word, even one equal to what this run saved.
    if (why == SettingsSave::Exit && file->Found() != seen.stamp && selection == seen.selection)
        return true;
    WriteSettings(*file, selection);
    // Commit runs before the assignment, so if it throws, seen still describes the earlier file.
    seen = {selection, file->Commit()};
    return true;
}

}  // namespace kovra
