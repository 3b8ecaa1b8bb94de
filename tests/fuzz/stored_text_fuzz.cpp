// SPDX-License-Identifier: GPL-3.0-or-later
// The stored-text codec on arbitrary bytes. The readable text is always valid
// UTF-8; valid UTF-8 is its own text; any other bytes read one character a byte,
// and encoding those characters back byte by byte gives the stored bytes again.
// A decoder written here the plain way (value first, then its range) checks the
// validity test.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/stored_text.h"

namespace {

using kovra::fuzz::Require;

// The code points of text, or nothing when it is not well-formed UTF-8.
std::optional<std::vector<char32_t>> DecodeUtf8(std::string_view text) {
    std::vector<char32_t> points;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int length = 0;
        char32_t value = 0;
        if (lead < 0x80) {
            length = 1;
            value = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            value = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            value = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            value = lead & 0x07;
        } else {
            return std::nullopt;
        }
        if (text.size() - i < static_cast<std::size_t>(length))
            return std::nullopt;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            value = (value << 6) | (next & 0x3F);
        }
        const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return std::nullopt;
        points.push_back(value);
        i += static_cast<std::size_t>(length);
    }
    return points;
}

// The byte that each character of single-byte text stands for.
std::map<char32_t, char> SingleByteInverse() {
    std::map<char32_t, char> inverse;
    for (int byte = 0; byte < 256; ++byte) {
        const std::string text = kovra::StoredTextAsUtf8(std::string(1, static_cast<char>(byte)));
        const auto points = DecodeUtf8(text);
        Require(points && points->size() == 1, "a single byte reads as one character");
        Require(inverse.emplace(points->front(), static_cast<char>(byte)).second,
                "distinct bytes read as distinct characters");
    }
    return inverse;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::map<char32_t, char> inverse = SingleByteInverse();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const bool valid = kovra::IsValidUtf8(bytes);
    Require(valid == DecodeUtf8(bytes).has_value(), "the validity test agrees with a decoder");

    const std::string text = kovra::StoredTextAsUtf8(bytes);
    const auto points = DecodeUtf8(text);
    Require(points.has_value(), "the readable text is valid UTF-8");
    if (valid) {
        Require(text == bytes, "valid UTF-8 is its own text");
        return 0;
    }
    Require(points->size() == bytes.size(), "one character a byte");
    std::string back;
    for (char32_t c : *points) {
        const auto found = inverse.find(c);
        Require(found != inverse.end(), "each character is one a byte reads as");
        back += found->second;
    }
    Require(back == bytes, "the characters encode back to the stored bytes");
    return 0;
}
