// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file reader on arbitrary bytes. A file is either loaded or ends
// with the data files' I/O error or an overflow, the same however the bytes are
// cut into chunks; a loaded selection, written in the file's own form and read
// again, comes back exactly, rate included.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/settings.h"
#include "fuzz_check.h"
#include "platform/textfile.h"

namespace {

using kovra::Selection;
using kovra::fuzz::Require;

bool Load(std::string content, Selection& selection,
          std::size_t chunkSize = kovra::TextFileReader::kChunkSize) {
    kovra::TextFileReader reader{std::move(content), chunkSize};
    try {
        kovra::ReadSettings(reader, selection);
        return true;
    } catch (const kovra::EInOutError& error) {
        Require(std::string(error.what()) == "Invalid numeric input",
                "only the number syntax fails");
    } catch (const kovra::EOverflow&) {
        // A rate beyond the Real48 range.
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string content(reinterpret_cast<const char*>(data), size);
    Selection loaded;
    const bool loads = Load(content, loaded);
    Selection byteByByte;
    Require(Load(content, byteByByte, 1) == loads, "chunk boundaries change nothing");
    Require(byteByByte.MoneyName == loaded.MoneyName && byteByByte.Rate == loaded.Rate &&
                byteByByte.Decimals == loaded.Decimals && byteByByte.FlagFile == loaded.FlagFile,
            "chunk boundaries change no field");
    if (!loads)
        return 0;
    for (const std::string* text : {&loaded.MoneyName, &loaded.FlagFile}) {
        Require(text->find_first_of("\r\n\x1a") == std::string::npos,
                "a text line holds no line end and no Ctrl-Z");
    }

    const std::string rate = kovra::RateLine(loaded.Rate);
    Require(rate.size() == 23, "the rate line has 23 characters");
    const std::string written = loaded.MoneyName + "\r\n" + rate + "\r\n" +
                                std::to_string(loaded.Decimals) + "\r\n" + loaded.FlagFile + "\r\n";
    Selection again;
    Require(Load(written, again), "a written selection loads");
    Require(again.MoneyName == loaded.MoneyName, "the name comes back");
    Require(again.Rate == loaded.Rate, "the rate comes back exactly");
    Require(again.Decimals == loaded.Decimals, "the decimals come back");
    Require(again.FlagFile == loaded.FlagFile, "the flag file comes back");
    return 0;
}
