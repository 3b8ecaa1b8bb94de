// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/amount.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kovra {
namespace {

// The separators of the worked examples: "," for decimals, "." for thousands.
const Separators kComma{",", "."};
// The same two characters with their roles swapped, so a text that is valid under one pair is
// mostly wrong under the other. ShownDigits relies on this pair too, because it looks for "." as
// the decimal separator.
const Separators kDot{".", ","};

// Builds a Real48 from its raw parts, without going through ToReal48, so that FromReal48 can be
// tested on its own. The fraction has 39 bits and is stored low byte first, from byte 1 on. For
// example e = 129 and fraction = 2^38 put 0x40 into byte 5, which stands for 1.5.
Real48 MakeReal48(std::uint8_t e, std::uint64_t fraction, bool negative) {
    Real48 r;
    r.bytes[0] = e;
    for (int i = 0; i < 5; ++i)
        r.bytes[1 + i] = static_cast<std::uint8_t>(fraction >> (8 * i));
    // Byte 5 holds the top seven fraction bits, and its highest bit is the sign. The mask clears
    // whatever the shift left there, so a fraction wider than 39 bits cannot turn into a minus
    // sign.
    r.bytes[5] = static_cast<std::uint8_t>((r.bytes[5] & 0x7F) | (negative ? 0x80 : 0));
    return r;
}

// The value a Real48 stands for, computed independently of FromReal48.
Extended ValueOf(std::uint8_t e, std::uint64_t fraction, bool negative) {
    // The leading 1 is not stored, and 2^-39 scales the fraction into the range from 0 up to but
    // not including 1. Exponent byte 129 stands for 2^0, so e = 130 with fraction 2^38 gives 1.5 x
    // 2 = 3. There is no case for e = 0, which means zero in the format; callers pass 1 to 255.
    const Extended magnitude =
        std::ldexp(1.0L + std::ldexp(static_cast<Extended>(fraction), -39), e - 129);
    return negative ? -magnitude : magnitude;
}

// Gives the value x has after being stored as a Real48: rounded to 40 significant bits, or zero
// when it is too small. An overflow in ToReal48 passes through as an exception.
Extended RoundTrip(Extended x) {
    return FromReal48(ToReal48(x));
}

// Catches by the base class, so the text can be compared whatever the concrete error type is; the
// tests check the type separately with EXPECT_THROW. An exception of another kind passes through
// and fails the test.
std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& error) {
        return error.Message();
    }
    // Differs from each message the tests expect, so an action that wrongly succeeds shows up as a
    // mismatch.
    return "(no error)";
}

// ---------------------------------------------------------------------------
// Real48

TEST(ToReal48, StoresTheLayout) {
    struct Case {
        Extended x;
        std::array<std::uint8_t, 6> bytes;
    };
    // Byte 0 is the exponent, bytes 1 to 5 are the fraction from low to high, and the sign is the
    // top bit of the last one. -3 is -1.5 x 2^1, so the exponent byte is 129 + 1 = 130 and the
    // last byte is 0x40 | 0x80 = 0xC0. Negative zero is expected to lose its sign and become six
    // zero bytes.
    const Case cases[] = {
        {0.0L, {0, 0, 0, 0, 0, 0}},
        {-0.0L, {0, 0, 0, 0, 0, 0}},
        {1.0L, {129, 0, 0, 0, 0, 0}},
        {-1.0L, {129, 0, 0, 0, 0, 0x80}},
        {0.5L, {128, 0, 0, 0, 0, 0}},
        {1.5L, {129, 0, 0, 0, 0, 0x40}},
        {-3.0L, {130, 0, 0, 0, 0, 0xC0}},
        {1.0L + std::ldexp(1.0L, -39), {129, 1, 0, 0, 0, 0}},
        {std::ldexp(1.0L, -128), {1, 0, 0, 0, 0, 0}},
        {std::ldexp(2.0L - std::ldexp(1.0L, -39), 126), {255, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
        {1e38L, {255, 0xB5, 0x50, 0x99, 0x76, 0x16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.x));
        EXPECT_EQ(ToReal48(c.x).bytes, c.bytes);
    }
}

TEST(ToReal48, RoundsOnTheFirstDroppedBitAwayFromZero) {
    const Extended ulp = std::ldexp(1.0L, -39);  // one unit of the 40th bit at 1
    // The weight of the first bit that no longer fits into 40 bits. It alone decides the rounding:
    // set means up in magnitude, clear means cut.
    const Extended bit41 = ulp / 2;
    // The lowest bit of a 64-bit significand at 1, so adding or subtracting it gives the nearest
    // values on either side of the halfway point.
    const Extended bit64 = std::ldexp(1.0L, -63);
    struct Case {
        const char* name;
        Extended x;
        Extended expected;
    };
    // The first case tells this rule from rounding half to even, which would keep 1.0 because its
    // last kept bit is 0. The second comes out the same under both rules. In "carry out of the top
    // bit" all 40 kept bits are ones, so rounding up clears them and raises the exponent by one,
    // giving exactly 2.
    const Case cases[] = {
        {"exactly halfway goes up", 1.0L + bit41, 1.0L + ulp},
        {"halfway between odd and even goes up too", 1.0L + ulp + bit41, 1.0L + 2 * ulp},
        {"just below halfway is cut", 1.0L + bit41 - bit64, 1.0L},
        {"above halfway goes up", 1.0L + bit41 + bit64, 1.0L + ulp},
        {"negative halfway goes away from zero", -(1.0L + bit41), -(1.0L + ulp)},
        {"carry out of the top bit", 2.0L - bit41, 2.0L},
        {"1936.27", 1936.27L, 1936.2699999995529651641845703125L},
        {"0.71", 0.71L, 0.7100000000000363797880709171295166015625L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RoundTrip(c.x), c.expected);
    }
}

TEST(ToReal48, BelowTheRangeGivesZeroWithoutError) {
    // The smallest magnitude the format can hold, with exponent byte 1. One step lower, 2^-129,
    // would need exponent byte 0, which is reserved for zero.
    const Extended smallest = std::ldexp(1.0L, -128);
    const Extended cases[] = {
        1e-39L,
        -1e-39L,
        std::ldexp(1.0L, -129),
        std::ldexp(2.0L - std::ldexp(1.0L, -39), -129),  // rounds to 40 bits of 2^-129 + ...
        std::numeric_limits<Extended>::denorm_min(),
        -std::numeric_limits<Extended>::min(),
    };
    for (Extended x : cases) {
        SCOPED_TRACE(static_cast<double>(x));
        // Positive and negative inputs must give the same bytes, so the sign is dropped together
        // with the value.
        EXPECT_EQ(ToReal48(x), Real48{});
    }
    // A carry out of the top bit lifts the value into the range.
    EXPECT_EQ(RoundTrip(std::ldexp(2.0L - std::ldexp(1.0L, -40), -129)), smallest);
    EXPECT_EQ(RoundTrip(-smallest), -smallest);
}

TEST(ToReal48, AboveTheRangeOverflows) {
    // Exponent byte 255 with all 39 fraction bits set. The next power, 2^127, would need an
    // exponent byte of 256.
    const Extended largest = std::ldexp(2.0L - std::ldexp(1.0L, -39), 126);
    // The range is checked after rounding: the value just below 2^127 overflows only because its
    // 41st bit carries it up to 2^127. NaN is expected to raise the same error as an infinity.
    const Extended cases[] = {
        2e38L,
        -2e38L,
        std::ldexp(1.0L, 127),
        std::ldexp(2.0L - std::ldexp(1.0L, -40), 126),  // rounds up to 2^127
        std::numeric_limits<Extended>::max(),
        std::numeric_limits<Extended>::infinity(),
        -std::numeric_limits<Extended>::infinity(),
        std::numeric_limits<Extended>::quiet_NaN(),
    };
    for (Extended x : cases) {
        SCOPED_TRACE(static_cast<double>(x));
        EXPECT_THROW(ToReal48(x), EOverflow);
        EXPECT_EQ(MessageOf([x] { ToReal48(x); }), "Floating point overflow");
    }
    EXPECT_EQ(RoundTrip(largest), largest);
    // The last kept bit of the largest value weighs 2^87. The excess added here is just under
    // 2^85, less than a quarter of that, so the first dropped bit stays clear and the excess is
    // cut instead of overflowing.
    EXPECT_EQ(RoundTrip(largest + std::ldexp(1.0L, 126 - 41) - std::ldexp(1.0L, 126 - 63)),
              largest);
}

TEST(FromReal48, ExponentByteZeroReadsAsZero) {
    const Real48 cases[] = {
        MakeReal48(0, 0, false),
        MakeReal48(0, 0x7FFFFFFFFFULL, true),
        MakeReal48(0, 0x123456789ULL, false),
    };
    for (const Real48& r : cases) {
        const Extended x = FromReal48(r);
        EXPECT_EQ(x, 0.0L);
        // Needed besides the comparison above it, because -0.0 equals 0.0. The second case has its
        // sign bit set and must still read as positive zero.
        EXPECT_FALSE(std::signbit(x));
    }
}

TEST(FromReal48, IsExactAndRoundTrips) {
    // A fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937_64 random(48);
    for (int i = 0; i < 20000; ++i) {
        // Exponent bytes run from 1 to 255. Zero is left out because ValueOf has no case for it,
        // and the fraction and sign would not survive the way back.
        const auto e = static_cast<std::uint8_t>(1 + random() % 255);
        const std::uint64_t fraction = random() & 0x7FFFFFFFFFULL;
        const bool negative = (random() & 1) != 0;
        const Real48 r = MakeReal48(e, fraction, negative);
        const Extended x = FromReal48(r);
        // An assertion that stops the test keeps one defect from printing thousands of failures.
        // The braces turn the exponent byte into an int, as it would otherwise print as a
        // character.
        ASSERT_EQ(x, ValueOf(e, fraction, negative)) << int{e} << " " << fraction;
        // A Real48 value has at most 40 significant bits, so nothing is rounded on the way back
        // and the bytes must match exactly.
        ASSERT_EQ(ToReal48(x), r) << int{e} << " " << fraction;
    }
}

// ---------------------------------------------------------------------------
// ParseAmount

struct ParseCase {
    const char* text;
    Extended value;
};

TEST(ParseAmount, ReadsValidTexts) {
    // The expected values are the compiler's own reading of the same decimals, compared without
    // tolerance. Digits may be missing on either side of the separator, or on both, and an
    // exponent letter without digits counts as exponent zero, so "2E-" is 2. "1E-4999" underflows
    // quietly to zero, and the last case must reach the largest finite value without overflowing.
    const ParseCase cases[] = {
        {"12,5", 12.5L},
        {"  12,5  ", 12.5L},
        {"+3", 3.0L},
        {"-0,25", -0.25L},
        {",", 0.0L},
        {",5", 0.5L},
        {"5,", 5.0L},
        {"1E3", 1000.0L},
        {"1e-2", 0.01L},
        {"1E+2", 100.0L},
        {"2E", 2.0L},
        {"2E-", 2.0L},
        {"00", 0.0L},
        {"000", 0.0L},
        {",E5", 0.0L},
        {"1936,27", 1936.27L},
        {"0,1", 0.1L},
        {"0,71", 0.71L},
        {"6,559", 6.559L},
        {"166,386", 166.386L},
        {"1000000", 1e6L},
        {"0,000015", 0.000015L},
        {"9999999999999999999", 9999999999999999999.0L},
        {"1234567890,123456789", 1234567890.123456789L},
        {"0,0000000000000000000000000001", 1e-28L},
        {"1E27", 1e27L},
        {"1E-27", 1e-27L},
        {"123E30", 123e30L},
        {"1E499", 1e499L},
        {"1E0500", 1e500L},
        {"1E-4999", 0.0L},
        {"12345678901234567890123", 12345678901234567890123.0L},
        {"0,12345678901234567890123", 0.12345678901234567890123L},
        {"1,18973149535723176502E4932", std::numeric_limits<Extended>::max()},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseAmount(c.text, kComma), c.value);
    }
    // Checked by its sign bit, since a comparison with zero would accept a result that had lost
    // the minus.
    EXPECT_TRUE(std::signbit(ParseAmount("-0", kComma)));
}

TEST(ParseAmount, RejectsInvalidTextsWithTheWholeText) {
    // Blanks around a number are accepted but tabs are not, and a sign must stand directly before
    // the number. Thousands separators are refused even when well placed. An exponent of 5000 is
    // refused in both directions, although "1E-4999" reads as zero, while "1E4999" is refused
    // because its value is too large.
    const char* const cases[] = {
        "",       "-",       "+",    "E3",     "1.234,5", "1,2,3",  "12a",  "1 2",
        "12,5\t", "\t12,5",  " - 5", "1E5000", "1E-5000", "--1",    "1EE2", "1E2,5",
        "1E4999", "-1E4933", "0x10", "inf",    "nan",     "1,5 E3", ".5",   "   ",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ParseAmount(text, kComma), EConvertError);
        // The message quotes the text as it was given, with its blanks and tabs, so an
        // implementation that trims must keep the original for the error.
        EXPECT_EQ(MessageOf([text] { ParseAmount(text, kComma); }),
                  std::string("'") + text + "' is not a valid floating point value");
    }
}

TEST(ParseAmount, UsesTheGivenDecimalSeparator) {
    EXPECT_EQ(ParseAmount("12.5", kDot), 12.5L);
    EXPECT_EQ(ParseAmount(".", kDot), 0.0L);
    EXPECT_THROW(ParseAmount("12,5", kDot), EConvertError);
    EXPECT_THROW(ParseAmount("1,234.5", kDot), EConvertError);

    // A separator of several bytes, such as the Arabic decimal separator.
    const Separators arabic{"\xD9\xAB", "\xD9\xAC"};
    // The literal is split because a hex escape takes in all hex digits that follow it: written in
    // one piece, the 5 would become part of the escape.
    EXPECT_EQ(ParseAmount("12\xD9\xAB"
                          "5",
                          arabic),
              12.5L);
    // The first byte of a two-byte separator is not a separator, so the match has to cover all of
    // its bytes.
    EXPECT_THROW(ParseAmount("12\xD9", arabic), EConvertError);
    EXPECT_THROW(ParseAmount("12.5", arabic), EConvertError);
}

// The C library's correctly rounded reading, in the "C" locale.
Extended LibraryValue(std::string text) {
    // Works on its own copy of the text, since the "C" locale used below accepts only "." as the
    // decimal point.
    for (char& c : text) {
        if (c == ',')
            c = '.';
    }
    // Created once and kept until the process ends. Passing the locale explicitly keeps the
    // reference value independent of the locale the test process runs in.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtold_l(text.c_str(), nullptr, c);
}

TEST(ParseAmount, RoundsCorrectly) {
    std::mt19937_64 random(2);
    for (int i = 0; i < 50000; ++i) {
        // Up to 24 digits, so that both the exact path and the long texts are met.
        const int digitCount = 1 + static_cast<int>(random() % (i % 4 == 0 ? 24 : 19));
        std::string digits;
        for (int d = 0; d < digitCount; ++d)
            digits += static_cast<char>('0' + random() % 10);
        // Ranges from 0 to the number of digits inclusive, so the separator may also come first or
        // last, as in ",123" or "123,".
        const auto point = static_cast<std::size_t>(random() % (digits.size() + 1));
        std::string text = digits.substr(0, point) + "," + digits.substr(point);
        if (random() % 2 == 0) {
            // Gives exponents from -50 to 50.
            const int exponent = static_cast<int>(random() % 101) - 50;
            text += "E" + std::to_string(exponent);
        }
        if (random() % 3 == 0)
            text.insert(0, "-");
        ASSERT_EQ(ParseAmount(text, kComma), LibraryValue(text)) << text;
    }
}

// ---------------------------------------------------------------------------
// FormatAmount

struct FormatCase {
    // One value and its expected texts at precision 12: the general form, then the number form
    // with no decimal places and with two.
    Extended value;
    const char* general;
    const char* number0;
    const char* number2;
};

TEST(FormatAmount, WorkedExamples) {
    // Number form falls back to the exponent form when the whole part needs more than 12 digits:
    // 999999999999 is still grouped, 1e12 shows as "1E12". General form keeps plain digits down to
    // 0,0001 and switches at 0.00001 to "1E-5". Halves go away from zero, so 2.5 shows as 3 and
    // -2.5 as -3. A value that rounds to zero loses its minus, as -0.004 does at two places.
    const FormatCase cases[] = {
        {0, "0", "0", "0,00"},
        {7, "7", "7", "7,00"},
        {0.5L, "0,5", "1", "0,50"},
        {2.5L, "2,5", "3", "2,50"},
        {1234.5L, "1234,5", "1.235", "1.234,50"},
        {-1234567.891L, "-1234567,891", "-1.234.568", "-1.234.567,89"},
        {10.0L / 3, "3,33333333333", "3", "3,33"},
        {2.0L / 3, "0,666666666667", "1", "0,67"},
        {0.0001L, "0,0001", "0", "0,00"},
        {0.000015L, "1,5E-5", "0", "0,00"},
        {999999999999.0L, "999999999999", "999.999.999.999", "999.999.999.999,00"},
        {1e12L, "1E12", "1E12", "1E12"},
        {123456789012345.0L, "1,23456789012E14", "1,23456789012E14", "1,23456789012E14"},
        {-2.5L, "-2,5", "-3", "-2,50"},
        {0.00001L, "1E-5", "0", "0,00"},
        {1936.27L, "1936,27", "1.936", "1.936,27"},
        {193627.0L, "193627", "193.627", "193.627,00"},
        {1e38L, "1E38", "1E38", "1E38"},
        {1e-38L, "1E-38", "0", "0,00"},
        {-0.004L, "-0,004", "0", "0,00"},
        {-0.005L, "-0,005", "0", "-0,01"},
        // Held as 0.99499999999989..., so two places show 0,99.
        {0.995L, "0,995", "1", "0,99"},
        {99.995L, "99,995", "100", "99,99"},
        {99999999999.5L, "99999999999,5", "100.000.000.000", "99.999.999.999,50"},
        {-(10.0L - std::ldexp(1.0L, -36)), "-9,99999999999", "-10", "-10,00"},
        {1000.0L, "1000", "1.000", "1.000,00"},
        {100000.0L, "100000", "100.000", "100.000,00"},
        {0.1L, "0,1", "0", "0,10"},
    };
    for (const FormatCase& c : cases) {
        // The texts depend on the 40-bit value and not on the decimal in the table: 99.995 is held
        // slightly too low and so shows 99,99 instead of 100,00.
        const Extended x = RoundTrip(c.value);
        SCOPED_TRACE(static_cast<double>(c.value));
        EXPECT_EQ(FormatAmount(x, AmountForm::General, 12, 0, kComma), c.general);
        // General form must ignore the number of decimal places, so 7 gives the same text as 0.
        EXPECT_EQ(FormatAmount(x, AmountForm::General, 12, 7, kComma), c.general);
        EXPECT_EQ(FormatAmount(x, AmountForm::Number, 12, 0, kComma), c.number0);
        EXPECT_EQ(FormatAmount(x, AmountForm::Number, 12, 2, kComma), c.number2);
    }
}

struct FormatOptionCase {
    Extended value;
    AmountForm form;
    int precision;
    int digits;
    const char* text;
};

TEST(FormatAmount, PrecisionAndDigits) {
    const auto general = AmountForm::General;
    const auto number = AmountForm::Number;
    // Rounding to the precision comes before the decimal places are filled in. With precision 5
    // and two places, 12345.4 first becomes 12345 and then shows as "12.345,00", while 9999.96
    // first becomes 10000 and shows as "10.000,00".
    const FormatOptionCase cases[] = {
        {1234.5L, number, 12, 5, "1.234,50000"},
        {0.000015L, number, 12, 5, "0,00002"},
        {1234.5L, number, 12, 20, "1.234,500000000000000000"},
        {1234.5L, number, 12, 255, "1.234,500000000000000000"},
        // More than 18 places never show: the digits run out at the 18th place.
        {1.23456789012e-11L, number, 12, 20, "0,000000000012345679"},
        {0.5L, number, 12, 1, "0,5"},
        {0.05L, number, 12, 1, "0,1"},
        {0.04L, number, 12, 1, "0,0"},
        // Just below the first place that could round up: zero without rounding.
        {0.0006L, number, 12, 2, "0,00"},
        {0.06L, number, 12, 0, "0"},
        {0.6L, number, 12, 0, "1"},
        // Negative digits round to tens, hundreds, ... and show no separator.
        {1234.5L, number, 12, -1, "1.230"},
        {1250.0L, number, 12, -2, "1.300"},
        {49.0L, number, 12, -2, "0"},
        {-49.0L, number, 12, -2, "0"},
        {51.0L, number, 12, -2, "100"},
        // Precision is clamped to 2..18.
        {1234.5L, general, 1, 0, "1,2E3"},
        {1234.5L, general, -5, 0, "1,2E3"},
        {1.0L / 3, general, 18, 0, "0,333333333333333333"},
        {1.0L / 3, general, 40, 0, "0,333333333333333333"},
        {1.0L / 3, general, 15, 0, "0,333333333333333"},
        {123456.0L, general, 5, 0, "1,2346E5"},
        {12345.0L, general, 5, 0, "12345"},
        {99999.5L, general, 5, 0, "1E5"},
        {123456.0L, number, 5, 2, "1,2346E5"},
        {12345.4L, number, 5, 2, "12.345,00"},
        {9999.96L, number, 5, 2, "10.000,00"},
        // Carries that add a digit, deciding the layout after rounding.
        {9.9999996L, general, 6, 0, "10"},
        {-9.9999996L, number, 6, 2, "-10,00"},
        {999999.7L, general, 6, 0, "1E6"},
        {0.00099999996L, general, 6, 0, "0,001"},
        {0.000099999996L, general, 6, 0, "0,0001"},
        // Extended values far outside the Real48 range.
        {1e300L, general, 12, 0, "1E300"},
        {-1e-300L, general, 12, 0, "-1E-300"},
        {1e4000L, general, 12, 0, "1E4000"},
        {1.5e-4935L, general, 12, 0, "1,5E-4935"},
        {std::numeric_limits<Extended>::max(), general, 18, 0, "1,18973149535723177E4932"},
        {12345678901234567890.0L, general, 18, 0, "1,23456789012345679E19"},
        {std::numeric_limits<Extended>::infinity(), general, 12, 0, "INF"},
        {-std::numeric_limits<Extended>::infinity(), number, 12, 2, "-INF"},
    };
    for (const FormatOptionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<double>(c.value) << " precision "
                                        << c.precision << " digits " << c.digits);
        // The value is passed on directly, without RoundTrip, because the table holds values such
        // as 1e4000 for which ToReal48 would throw.
        EXPECT_EQ(FormatAmount(c.value, c.form, c.precision, c.digits, kComma), c.text);
    }
}

TEST(FormatAmount, UsesTheGivenSeparators) {
    const Extended x = RoundTrip(-1234567.891L);
    EXPECT_EQ(FormatAmount(x, AmountForm::Number, 12, 2, kDot), "-1,234,567.89");
    // Only the number form groups its digits; the general form takes just the decimal separator
    // from the pair.
    EXPECT_EQ(FormatAmount(x, AmountForm::General, 12, 2, kDot), "-1234567.891");
    EXPECT_EQ(FormatAmount(1.5e-5L, AmountForm::General, 12, 2, kDot), "1.5E-5");

    // Separators of several bytes: the Arabic decimal separator, a narrow no-break space.
    const Separators wide{"\xD9\xAB", "\xE2\x80\xAF"};
    EXPECT_EQ(FormatAmount(x, AmountForm::Number, 12, 2, wide),
              "-1\xE2\x80\xAF"
              "234\xE2\x80\xAF"
              "567\xD9\xAB"
              "89");
}

// Splits a general-form text shown with "." into its significant digits (no
// trailing zeros) and k, where the value is 0.digits x 10^k.
std::pair<std::string, int> ShownDigits(std::string text) {
    // The sign is dropped to match LibraryDigits, which works on the absolute value, so comparing
    // the two says nothing about the sign.
    if (!text.empty() && text[0] == '-')
        text.erase(0, 1);
    int k = 0;
    std::string digits;
    const auto e = text.find('E');
    if (e != std::string::npos) {
        digits = text.substr(0, e);
        if (digits.size() > 1)
            digits.erase(1, 1);
        // The exponent form has one digit before the point, so moving the point in front of it
        // adds one to the exponent: "1.5E-5" gives the digits "15" and k = -4, that is 0.15 x
        // 10^-4.
        k = std::stoi(text.substr(e + 1)) + 1;
    } else {
        const auto point = text.find('.');
        const std::string whole = text.substr(0, point);
        const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
        if (whole == "0") {
            // Leading zeros of the fraction lower k instead of counting as digits: "0.0123" gives
            // "123" and k = -1. The text must have a nonzero digit here, so a plain "0" may not be
            // passed in.
            const auto first = fraction.find_first_not_of('0');
            digits = fraction.substr(first);
            k = -static_cast<int>(first);
        } else {
            digits = whole + fraction;
            // With a nonzero whole part, k is its length: "1234.5" gives "12345" and k = 4.
            k = static_cast<int>(whole.size());
        }
    }
    // Zeros at the end are filler, as in "1200", or padding written by the C library. Both sides
    // drop them so that the digit strings can be compared.
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    return {digits, k};
}

// The C library's 18 correctly rounded significant digits, whatever its decimal point.
std::pair<std::string, int> LibraryDigits(Extended x) {
    char text[64];
    // One digit before the point and 17 after it make 18 significant digits.
    std::snprintf(text, sizeof text, "%.17Le", std::fabs(x));
    std::string digits;
    const char* p = text;
    // Collecting only digits skips the decimal point, whatever bytes the locale uses for it. The
    // loop ends at the exponent letter, so x must be finite: the text of an infinity has none.
    for (; *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            digits += *p;
    }
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    // p stands on the "e", so the number after it is the exponent of d.ddd. Adding one matches the
    // 0.digits form that ShownDigits returns.
    return {digits, std::atoi(p + 1) + 1};
}

TEST(FormatAmount, EighteenDigitsAreCorrectlyRounded) {
    std::vector<Extended> values;
    std::mt19937_64 random(18);
    // Every Real48 exponent, and random values over the whole Real48 range.
    for (int e = 1; e <= 255; ++e) {
        // Each exponent is tried with the lowest and the highest fraction, the second one
        // negative.
        values.push_back(ValueOf(static_cast<std::uint8_t>(e), 0, false));
        values.push_back(ValueOf(static_cast<std::uint8_t>(e), 0x7FFFFFFFFFULL, true));
    }
    for (int i = 0; i < 60000; ++i) {
        values.push_back(ValueOf(static_cast<std::uint8_t>(1 + random() % 255),
                                 random() & 0x7FFFFFFFFFULL, (random() & 1) != 0));
    }
    // Full 64-bit significands over a wide range, inside and outside the exact method's.
    for (int i = 0; i < 60000; ++i) {
        // Setting the top bit makes the significand exactly 64 bits long. Subtracting 63 from the
        // exponent below then puts the value between 2^-500 and 2^501.
        const std::uint64_t significand = random() | (std::uint64_t{1} << 63);
        const int exponent = static_cast<int>(random() % 1001) - 500 - 63;
        values.push_back(std::ldexp(static_cast<Extended>(significand), exponent));
    }
    // Exact ties at the 19th digit, which go to the even 18th digit, and powers of ten.
    values.push_back(1234567890123456785.0L);
    // The tie before this one has 8 as its 18th digit and stays; this one has 7 and goes up. Both
    // therefore show the digits 123456789012345678, which rounding halves up would not give.
    values.push_back(1234567890123456775.0L);
    // (2^39 + 1) / 1024 is 536870912.0009765625, which has 19 digits ending in 5. The 18th digit
    // is 2, so it stays; with + 3 on the next line it is 7 and goes up to 8.
    values.push_back(std::ldexp(static_cast<Extended>((1ULL << 39) + 1), -10));
    values.push_back(std::ldexp(static_cast<Extended>((1ULL << 39) + 3), -10));
    for (int e = -40; e <= 40; ++e)
        values.push_back(std::pow(10.0L, e));
    for (int e = 1; e <= 27; ++e) {
        // Long runs of nines test the carry: 10^19 - 1 has nineteen of them, so rounding to 18
        // digits must give 1E19, with the exponent raised.
        values.push_back(std::pow(10.0L, e) - 1);
        values.push_back(std::nextafter(std::pow(10.0L, e), 0.0L));
        values.push_back(std::nextafter(std::pow(10.0L, -e), 1.0L));
    }

    for (Extended x : values) {
        // Uses kDot because ShownDigits splits at ".". 18 is the highest precision FormatAmount
        // honours.
        const std::string text = FormatAmount(x, AmountForm::General, 18, 0, kDot);
        ASSERT_EQ(ShownDigits(text), LibraryDigits(x)) << text;
    }
}

// Reads a number-form text back, thousands separators dropped.
Extended ReadNumberForm(std::string text) {
    // ParseAmount refuses thousands separators, so they have to go first. "." is the thousands
    // separator of kComma, the pair these texts are written with.
    std::erase(text, '.');
    return ParseAmount(text, kComma);
}

TEST(FormatAmount, ShownTextsReadBackWithinTheirLastDigit) {
    std::mt19937_64 random(12);
    for (int i = 0; i < 20000; ++i) {
        // Real48 values from 10^-30 to 10^30, then amounts of everyday size.
        const int e = i % 2 == 0 ? 129 - 100 + static_cast<int>(random() % 200)
                                 : 129 - 10 + static_cast<int>(random() % 50);
        // On even rounds the exponent byte runs from 29 to 228, that is from 2^-100 to just under
        // 2^100. On odd rounds it runs from 119 to 168, from 2^-10 to just under 2^40.
        const Real48 r = MakeReal48(static_cast<std::uint8_t>(e), random() & 0x7FFFFFFFFFULL,
                                    (random() & 1) != 0);
        const Extended x = FromReal48(r);
        // The power of ten of the first significant digit, for example 3 for 1234.5. The units of
        // the last shown digit below are derived from it.
        const int leading = static_cast<int>(std::floor(std::log10(std::fabs(x))));
        // The shown digits are rounded from 18 digits, and reading the text back
        // rounds once more, to 64 bits.
        const Extended slack = 0.5L * std::pow(10.0L, leading - 17) + std::ldexp(std::fabs(x), -63);
        for (int precision = 12; precision <= 18; ++precision) {
            const std::string text = FormatAmount(x, AmountForm::General, precision, 0, kComma);
            SCOPED_TRACE(text);
            const Extended read = ParseAmount(text, kComma);
            // The text is x rounded to `precision` digits.
            const Extended unit = std::pow(10.0L, leading - precision + 1);
            // For 1234.5 at precision 12 the last digit is worth 10^(3 - 12 + 1) = 10^-8, so the
            // text may be off by 5 x 10^-9 plus the slack.
            ASSERT_LE(std::fabs(read - x), 0.5L * unit + slack);
            // From 14 digits on the text is closer to x than half a Real48 step, so
            // it reads back as the same Real48; 12 digits cannot always single one out.
            if (precision >= 14) {
                // Rounding to 14 digits changes x by at most 5 x 10^-14 of its size, while half a
                // Real48 step is at least 2^-41, about 4.5 x 10^-13. With 13 digits the error
                // could reach 5 x 10^-13, which is too much, so the limit of 14 cannot be lowered.
                ASSERT_EQ(ToReal48(read), r);
            }
        }
        // Below 10^11 the whole part has at most 11 digits, or 12 after a carry, so it fits the
        // precision and keeps the grouped layout.
        if (std::fabs(x) < 1e11L) {
            for (int digits = 0; digits <= 5; ++digits) {
                const std::string text = FormatAmount(x, AmountForm::Number, 12, digits, kComma);
                SCOPED_TRACE(text);
                const Extended place = std::pow(10.0L, -digits);
                // The coarser of two limits applies: the last decimal place or the 12th
                // significant digit. For a value near 5 x 10^10, leading is 10 and the 12th digit
                // is worth 0.1, so asking for five places makes the text no more exact than that.
                const Extended unit = std::max(place, std::pow(10.0L, leading - 11));
                ASSERT_LE(std::fabs(ReadNumberForm(text) - x), 0.5L * unit + slack);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Process-wide separators

class CurrentSeparatorsTest : public testing::Test {
protected:
    // The separators belong to the whole process, so they are saved before each test and put back
    // afterwards, even when an assertion fails. Otherwise the outcome of later tests would depend
    // on the order they run in.
    void SetUp() override { saved_ = CurrentSeparators(); }
    void TearDown() override { SetCurrentSeparators(saved_); }

private:
    Separators saved_;
};

TEST_F(CurrentSeparatorsTest, OverloadsFollowTheProcessSeparators) {
    // Default-constructed separators are "." for decimals and "," for thousands, as the next two
    // lines confirm.
    SetCurrentSeparators(Separators{});
    EXPECT_EQ(CurrentSeparators().decimal, ".");
    EXPECT_EQ(CurrentSeparators().thousands, ",");
    EXPECT_EQ(ParseAmount("12.5"), 12.5L);
    EXPECT_THROW(ParseAmount("12,5"), EConvertError);
    EXPECT_EQ(FormatAmount(RoundTrip(1234.5L), AmountForm::Number, 12, 2), "1,234.50");

    SetCurrentSeparators(kComma);
    EXPECT_EQ(CurrentSeparators(), kComma);
    // The overloads without a separators argument must look up the current pair on each call: the
    // same text that was refused before the change is now read.
    EXPECT_EQ(ParseAmount("12,5"), 12.5L);
    EXPECT_THROW(ParseAmount("12.5"), EConvertError);
    EXPECT_EQ(FormatAmount(RoundTrip(1234.5L), AmountForm::Number, 12, 2), "1.234,50");
    EXPECT_EQ(FormatAmount(RoundTrip(1234.5L), AmountForm::General, 12, 2), "1234,5");
}

// ---------------------------------------------------------------------------
// Checked arithmetic

enum class Op { Add, Subtract, Multiply, Divide };

Extended Apply(Op op, Extended a, Extended b) {
    switch (op) {
        case Op::Add:
            return Add(a, b);
        case Op::Subtract:
            return Subtract(a, b);
        case Op::Multiply:
            return Multiply(a, b);
        case Op::Divide:
            return Divide(a, b);
    }
    // Reached only for a value outside Op, since each enumerator returns above.
    return 0;
}

TEST(CheckedArithmetic, RaisesTheFloatingPointErrors) {
    constexpr Extended kMax = std::numeric_limits<Extended>::max();
    constexpr Extended kInf = std::numeric_limits<Extended>::infinity();
    constexpr Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();
    const char* const kInvalid = "Invalid floating point operation";
    const char* const kZeroDivide = "Floating point division by zero";
    const char* const kOverflow = "Floating point overflow";
    struct Case {
        Op op;
        Extended a;
        Extended b;
        const char* message;
    };
    // Operands are judged before the result: an infinity or NaN on either side is invalid, even in
    // 0 / infinity, which plain floating point would answer with 0. A zero divisor of either sign
    // raises the division error unless the dividend is zero too, which is invalid. Overflow is
    // left for finite operands whose result is too large, such as 1e4000 / 1e-4000.
    const Case cases[] = {
        {Op::Divide, 1, 0, kZeroDivide},
        {Op::Divide, -1936.27L, 0, kZeroDivide},
        {Op::Divide, 1, -0.0L, kZeroDivide},
        {Op::Divide, 0, 0, kInvalid},
        {Op::Divide, -0.0L, 0, kInvalid},
        {Op::Add, kInf, 1, kInvalid},
        {Op::Subtract, 1, kNaN, kInvalid},
        {Op::Multiply, kInf, 0, kInvalid},
        {Op::Divide, kNaN, 1, kInvalid},
        {Op::Divide, 0, kInf, kInvalid},
        {Op::Add, kMax, kMax, kOverflow},
        {Op::Subtract, -kMax, kMax, kOverflow},
        {Op::Multiply, kMax, 2, kOverflow},
        {Op::Divide, kMax, 0.5L, kOverflow},
        {Op::Divide, 1e4000L, 1e-4000L, kOverflow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.op) << " " << static_cast<double>(c.a)
                                        << " " << static_cast<double>(c.b));
        EXPECT_EQ(MessageOf([&c] { Apply(c.op, c.a, c.b); }), c.message);
    }
    // MessageOf accepts any error derived from Exception, so the concrete types that callers may
    // catch are checked here.
    EXPECT_THROW(Divide(1, 0), EZeroDivide);
    EXPECT_THROW(Divide(0, 0), EInvalidOp);
    EXPECT_THROW(Multiply(kMax, kMax), EOverflow);
}

TEST(CheckedArithmetic, GivesExtendedResultsAndLetsUnderflowPass) {
    constexpr Extended kMin = std::numeric_limits<Extended>::min();
    struct Case {
        Op op;
        Extended a;
        Extended b;
        Extended expected;
    };
    // Results keep the full Extended precision and are compared exactly, so a detour through
    // Real48 would fail at 10 / 3. The last two cases fall below the smallest normal value: one
    // becomes zero, the other a subnormal number, and neither may throw.
    const Case cases[] = {
        {Op::Add, 0.1L, 0.2L, 0.1L + 0.2L},
        {Op::Subtract, 5, 7, -2},
        {Op::Multiply, 100, 1936.27L, 193627.0L},
        {Op::Divide, 10, 3, 10.0L / 3},
        {Op::Divide, 0, 5, 0},
        {Op::Multiply, kMin, kMin, 0},
        {Op::Divide, kMin, 4, kMin / 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.op));
        EXPECT_EQ(Apply(c.op, c.a, c.b), c.expected);
    }
}

}  // namespace
}  // namespace kovra
