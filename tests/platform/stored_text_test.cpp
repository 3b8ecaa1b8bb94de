// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/stored_text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kovra {
namespace {

TEST(StoredText, Utf8Validity) {
    const char* const valid[] = {
        "",
        "Lira 1936,27",
        "\xC3\xA9",          // é
        "\xE2\x82\xAC",      // €
        "\xED\x9F\xBF",      // U+D7FF, just below the surrogates
        "\xEF\xBF\xBF",      // U+FFFF
        "\xF0\x90\x80\x80",  // U+10000
        "\xF4\x8F\xBF\xBF",  // U+10FFFF
        "\x01\t\x7F",        // control characters are characters
    };
    for (const char* text : valid) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        EXPECT_TRUE(IsValidUtf8(text));
    }
    const char* const invalid[] = {
        "\x80",              // a continuation byte alone
        "\xC3",              // a sequence cut short
        "\xC3(",             // a lead byte without its continuation
        "\xC0\x80",          // overlong NUL
        "\xC1\xBF",          // overlong
        "\xE0\x9F\xBF",      // overlong three-byte form
        "\xED\xA0\x80",      // a surrogate
        "\xF0\x8F\xBF\xBF",  // overlong four-byte form
        "\xF4\x90\x80\x80",  // above U+10FFFF
        "\xF5\x80\x80\x80",  // no such lead byte
        "\xFF",              // no such byte
        "Corona \x9A",       // Windows-1252 text
        "K\xF8"
        "benhavn",   // Latin-1 text
        "\xE2\x82",  // the euro sign cut short
    };
    for (const char* text : invalid) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        EXPECT_FALSE(IsValidUtf8(text));
    }
}

TEST(StoredText, ReadsAsUtf8OrSingleByteText) {
    struct Case {
        const char* bytes;
        const char* text;
    };
    const Case cases[] = {
        {"Lira", "Lira"},
        {"Z\xC5\x82oty", "Z\xC5\x82oty"},    // valid UTF-8 is kept as it is
        {"Corona \x9A", "Corona \xC5\xA1"},  // Windows-1252 š
        {"K\xF8"
         "benhavn",
         "K\xC3\xB8"
         "benhavn"},                                                           // Latin-1 ø
        {"\x80 5", "\xE2\x82\xAC 5"},                                          // Windows-1252 €
        {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},  // undefined there
        // One stray byte makes the whole line single-byte text.
        {"\xC3\xA9\xE9", "\xC3\x83\xC2\xA9\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(StoredTextAsUtf8(c.bytes), c.text);
    }
}

// Distinct bytes read as distinct characters, so no two stored texts look alike
// by accident of the decoding.
TEST(StoredText, EveryByteHasACharacterOfItsOwn) {
    std::set<std::string> characters;
    for (int byte = 0; byte < 256; ++byte) {
        const std::string text = StoredTextAsUtf8(std::string(1, static_cast<char>(byte)));
        EXPECT_TRUE(IsValidUtf8(text)) << byte;
        characters.insert(text);
    }
    EXPECT_EQ(characters.size(), 256u);
}

}  // namespace
}  // namespace kovra
