// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/conversion.h"

namespace kovra {

// Parses with the current separators, applies the rate, and passes the result through Real48
// before formatting, so the text shows it at that precision.
std::string ConvertAmount(std::string_view amount, const Real48& rate, Direction direction,
                          std::uint8_t decimals) {
    const Extended x = ParseAmount(amount);
    const Extended r = FromReal48(rate);
    const Real48 result = ToReal48(direction == Direction::ToEuro ? Divide(x, r) : Multiply(x, r));
    return FormatAmount(FromReal48(result), AmountForm::Number, kPrecision, decimals);
}

}  // namespace kovra
