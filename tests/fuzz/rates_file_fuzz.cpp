// SPDX-License-Identifier: GPL-3.0-or-later
// The rates file reader on arbitrary bytes. Reading never fails and gives the
// same texts however the bytes are cut into chunks; each of the twelve texts
// holds no line end and no Ctrl-Z, and the texts, written with CR LF and read
// again, come back unchanged.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "nazioni/rates_file.h"
#include "platform/textfile.h"

namespace {

using kovra::RateTexts;
using kovra::fuzz::Require;

RateTexts Read(std::string content, std::size_t chunkSize = kovra::TextFileReader::kChunkSize) {
    kovra::TextFileReader reader{std::move(content), chunkSize};
    RateTexts texts;
    kovra::ReadRates(reader, texts);
    return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string content(reinterpret_cast<const char*>(data), size);
    const RateTexts texts = Read(content);
    Require(Read(content, 1) == texts && Read(content, 7) == texts,
            "chunk boundaries change nothing");
    std::size_t total = 0;
    std::string written;
    for (const std::string& text : texts) {
        Require(text.find_first_of("\r\n\x1a") == std::string::npos,
                "a line holds no line end and no Ctrl-Z");
        total += text.size();
        written += text + "\r\n";
    }
    Require(total <= size, "the texts come from the file's bytes");
    Require(Read(written) == texts, "written texts read back unchanged");
    return 0;
}
