// SPDX-License-Identifier: GPL-3.0-or-later
// FormatAmount on arbitrary values, forms, precisions and digits. It must never
// fail, and an amount in range that it shows must read back with ParseAmount (the
// number form's thousands separators taken out) to within the rounding it did.
//
// Input: bytes 0-9 an extended value (or, with flag bit 2, bytes 0-5 a Real48),
// byte 10 flags (bit 0 number form, bit 1 "." as the decimal separator instead
// of ","), bytes 11-12 the precision and 13-14 the digits, both signed 16-bit.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "app/amount.h"
#include "fuzz_check.h"

namespace {

using kovra::AmountForm;
using kovra::Extended;
using kovra::fuzz::Require;

constexpr std::size_t kInputSize = 15;

std::int16_t Int16At(const std::uint8_t* data) {
    std::int16_t value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

std::string Without(std::string text, const std::string& separator) {
    for (auto at = text.find(separator); at != std::string::npos; at = text.find(separator, at))
        text.erase(at, separator.size());
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kInputSize)
        return 0;
    const std::uint8_t flags = data[10];
    Extended x;
    if (flags & 4) {
        kovra::Real48 r;
        std::memcpy(r.bytes.data(), data, r.bytes.size());
        x = kovra::FromReal48(r);
    } else {
        static_assert(sizeof(Extended) >= 10);
        unsigned char raw[sizeof(Extended)] = {};
        std::memcpy(raw, data, 10);
        std::memcpy(&x, raw, sizeof x);
    }
    const AmountForm form = (flags & 1) ? AmountForm::Number : AmountForm::General;
    const kovra::Separators separators =
        (flags & 2) ? kovra::Separators{".", ","} : kovra::Separators{",", "."};
    const int precision = Int16At(data + 11);
    const int digits = Int16At(data + 13);

    const std::string text = kovra::FormatAmount(x, form, precision, digits, separators);
    Require(!text.empty(), "some text is shown");
    if (!std::isfinite(x))
        return 0;

    // In range: far enough inside the extended range that rounding to the shown
    // digits can neither overflow nor leave a power of ten that cannot be read.
    const Extended magnitude = std::fabs(x);
    if (magnitude != 0 && (magnitude < 1e-4900L || magnitude > 1e4900L))
        return 0;

    const int clampedPrecision = precision < 2 ? 2 : precision > 18 ? 18 : precision;
    Extended tolerance = magnitude * std::pow(10.0L, 1 - clampedPrecision);
    if (form == AmountForm::Number) {
        const int places = digits > 18 ? 18 : digits;
        tolerance = std::fmax(tolerance, std::pow(10.0L, -places));
    }
    const std::string readable =
        form == AmountForm::Number ? Without(text, separators.thousands) : text;
    Extended back = 0;
    try {
        back = kovra::ParseAmount(readable, separators);
    } catch (const kovra::EConvertError&) {
        Require(false, "a shown amount reads back");
    }
    Require(std::fabs(back - x) <= tolerance, "a shown amount reads back to within its rounding");
    return 0;
}
