// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Amounts: the 6-byte Real48 in which every kept amount lives, 80-bit extended
// arithmetic that raises errors instead of producing infinities or NaNs, and the
// two text forms in which amounts are shown and typed.

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "platform/exceptions.h"

namespace kovra {

using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64 &&
                  std::numeric_limits<Extended>::max_exponent == 16384,
              "Extended must be the 80-bit x87 extended format");

// Byte 0: exponent biased by 129 (0 means zero); bytes 1-5: 39 fraction bits,
// least significant first; bit 7 of byte 5: sign.
struct Real48 {
    std::array<std::uint8_t, 6> bytes{};
    friend bool operator==(const Real48&, const Real48&) = default;
};

// One character each, as UTF-8.
struct Separators {
    std::string decimal{"."};
    std::string thousands{","};
    friend bool operator==(const Separators&, const Separators&) = default;
};

enum class AmountForm { General, Number };

// The significant digits with which the program shows every amount.
inline constexpr int kPrecision = 12;

// Rounds to 40 significant bits, halfway cases away from zero. Magnitudes below
// the Real48 range give zero; above it, EOverflow.
Real48 ToReal48(Extended x);
Extended FromReal48(const Real48& r);

// Reads an amount typed with the given decimal separator; EConvertError when invalid.
Extended ParseAmount(std::string_view text, const Separators& separators);
Extended ParseAmount(std::string_view text);

std::string FormatAmount(Extended x, AmountForm form, int precision, int digits,
                         const Separators& separators);
std::string FormatAmount(Extended x, AmountForm form, int precision, int digits);

// The process-wide separators, taken from the user's regional settings.
const Separators& CurrentSeparators();
void SetCurrentSeparators(Separators separators);

// Extended arithmetic with the floating-point errors raised as exceptions:
// EZeroDivide for x / 0, EInvalidOp for 0 / 0 and for non-finite operands,
// EOverflow when the result leaves the extended range.
Extended Add(Extended a, Extended b);
Extended Subtract(Extended a, Extended b);
Extended Multiply(Extended a, Extended b);
Extended Divide(Extended a, Extended b);

}  // namespace kovra
