// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace kovra::test {

// The settings file of the worked example: the Lira chosen from the rate text
// "1936,27" (with "," as the decimal separator), 2 decimals and its flag file;
// 48 bytes.
inline constexpr char kWorkedExample[] = "Lira\r\n 1.93626999999955E+0003\r\n2\r\nFlgitaly.ico\r\n";

}  // namespace kovra::test
