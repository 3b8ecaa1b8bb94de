// SPDX-License-Identifier: GPL-3.0-or-later
// ParseAmount on arbitrary text, with "," and with "." as the decimal separator.
// A text is either read as a finite value or refused with EConvertError and its
// message; any other outcome, a crash or a sanitizer report is a fault.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/amount.h"
#include "fuzz_check.h"

namespace {

using kovra::Extended;
using kovra::Separators;
using kovra::fuzz::Require;

std::optional<Extended> Parse(std::string_view text, const Separators& separators) {
    try {
        const Extended value = kovra::ParseAmount(text, separators);
        Require(std::isfinite(value), "a text that is read gives a finite value");
        return value;
    } catch (const kovra::EConvertError& error) {
        // what() is a C string: a text with a NUL in it shows only up to there.
        if (text.find('\0') == std::string_view::npos) {
            Require(std::string(error.what()) ==
                        "'" + std::string(text) + "' is not a valid floating point value",
                    "the refusal names the whole text");
        }
        return std::nullopt;
    }
}

bool Same(const std::optional<Extended>& a, const std::optional<Extended>& b) {
    if (!a || !b)
        return !a && !b;
    return *a == *b && std::signbit(*a) == std::signbit(*b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Separators comma{",", "."};
    const Separators point{".", ","};

    const std::optional<Extended> withComma = Parse(text, comma);
    const std::optional<Extended> withPoint = Parse(text, point);

    // Without either separator in it, a text reads the same under both.
    if (text.find_first_of(",.") == std::string_view::npos)
        Require(Same(withComma, withPoint), "separator-free text reads alike under both");

    // Spaces around an amount change nothing.
    const std::string spaced = "  " + std::string(text) + " ";
    Require(Same(Parse(spaced, comma), withComma), "surrounding spaces are skipped");
    return 0;
}
