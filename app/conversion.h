// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Conversion between the selected currency and Euro at a fixed rate (units of
// the currency per 1 Euro). The direction comes from the button, never from the
// currency's name.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/amount.h"

namespace kovra {

enum class Direction {
    ToEuro,    // the amount is divided by the rate
    FromEuro,  // the amount is multiplied by the rate
};

// The converted amount, rounded to Real48, in the number form with decimals
// places. Raises EConvertError for an amount that is not one, EZeroDivide or
// EInvalidOp for a zero rate towards Euro, EOverflow beyond the Real48 range.
std::string ConvertAmount(std::string_view amount, const Real48& rate, Direction direction,
                          std::uint8_t decimals);

}  // namespace kovra
