// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "worked_example_bytes.h"

namespace kovra::test {

// The settings file of the worked example: the Lira chosen from the rate text
// "1936,27" (with "," as the decimal separator), 2 decimals and its flag file;
// 48 bytes, read from worked_example.vlt when the tests are configured.
inline constexpr char kWorkedExample[] = KOVRA_WORKED_EXAMPLE_BYTES;

// The worked example's settings file with another number of decimals.
inline std::string WorkedExampleWithDecimals(int decimals) {
    std::string settings = kWorkedExample;
    settings.replace(settings.find("\r\n2\r\n"), 5, "\r\n" + std::to_string(decimals) + "\r\n");
    return settings;
}

}  // namespace kovra::test
