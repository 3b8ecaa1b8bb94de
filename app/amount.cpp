// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/amount.h"

#include <locale.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace kovra {

namespace {

// Turns typed text into extended values, packs those into six bytes and back, does checked
// arithmetic on them and writes them out as text. ParseAmount takes a path with a single rounding
// where it can and leaves the rest to the C library. FormatAmount first gets 18 significant
// digits, by integer arithmetic or else from the library, then rounds that digit string to the
// length asked for and lays it out. The overloads without separators use the process-wide ones,
// which are the only state here that can change between calls.
static_assert(std::endian::native == std::endian::little,
              "the bit layout of Extended is read as little-endian bytes");

using U128 = unsigned __int128;

// ---------------------------------------------------------------------------
// The bits of an extended value.

constexpr int kExtendedBias = 16383;
// Added to exponent byte e it gives the extended exponent: 129 becomes 16383, which is 2^0.
constexpr int kReal48ToExtendedBias = 16254;  // 16383 - 129
constexpr std::uint16_t kExponentMask = 0x7FFF;
constexpr std::uint16_t kSignBit = 0x8000;

struct ExtendedBits {
    std::uint64_t significand;  // with its explicit leading bit
    std::uint16_t signExponent;
};

// The value fills the first 10 bytes, 8 of significand and 2 of sign and exponent; the rest of
// sizeof(Extended) is padding and is ignored.
ExtendedBits BitsOf(Extended x) {
    unsigned char raw[sizeof(Extended)];
    std::memcpy(raw, &x, sizeof raw);
    ExtendedBits bits;
    std::memcpy(&bits.significand, raw, sizeof bits.significand);
    std::memcpy(&bits.signExponent, raw + 8, sizeof bits.signExponent);
    return bits;
}

Extended ExtendedOf(std::uint64_t significand, std::uint16_t signExponent) {
    // Zeroed so that the padding bytes, which neither copy below writes, have a definite value.
    unsigned char raw[sizeof(Extended)] = {};
    std::memcpy(raw, &significand, sizeof significand);
    std::memcpy(raw + 8, &signExponent, sizeof signExponent);
    Extended x;
    std::memcpy(&x, raw, sizeof x);
    return x;
}

// ---------------------------------------------------------------------------
// Reading amounts.

// 10^0 .. 10^27 all fit a 64-bit significand, so these constants are exact and a
// single multiplication or division by one of them is correctly rounded.
constexpr int kMaxExactPowerOfTen = 27;
constexpr Extended kExactPowersOfTen[kMaxExactPowerOfTen + 1] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
    1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
    1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};

constexpr int kMaxGatheredDigits = 19;  // 10^19 - 1 < 2^64
// Reading of exponent digits stops once the number reaches this, so it is at most 4999 (499 and
// one more digit) and cannot overflow an int. Digits left over make the text invalid.
constexpr int kExponentLimit = 500;

constexpr std::uint64_t kIntegerPowersOfTen[kMaxGatheredDigits + 1] = {1ULL,
                                                                       10ULL,
                                                                       100ULL,
                                                                       1000ULL,
                                                                       10000ULL,
                                                                       100000ULL,
                                                                       1000000ULL,
                                                                       10000000ULL,
                                                                       100000000ULL,
                                                                       1000000000ULL,
                                                                       10000000000ULL,
                                                                       100000000000ULL,
                                                                       1000000000000ULL,
                                                                       10000000000000ULL,
                                                                       100000000000000ULL,
                                                                       1000000000000000ULL,
                                                                       10000000000000000ULL,
                                                                       100000000000000000ULL,
                                                                       1000000000000000000ULL,
                                                                       10000000000000000000ULL};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

[[noreturn]] void ThrowNotAFloat(std::string_view text) {
    std::string message;
    message.reserve(text.size() + 40);
    message += '\'';
    message += text;
    message += "' is not a valid floating point value";
    throw EConvertError(std::move(message));
}

// The "C" locale, made once, so that the exact conversion below reads "." as the
// decimal point whatever locale the process has set.
locale_t ClassicLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// The correctly rounded value of intDigits.fracDigits x 10^exponent for texts
// that the exact fast path does not cover; infinite when it overflows.
Extended ConvertExactly(std::string_view intDigits, std::string_view fracDigits,
                        long long exponent) {
    // Either digit run may be empty: ".5e0" and "5.e0" are both valid to strtold_l.
    std::string text;
    text.reserve(intDigits.size() + fracDigits.size() + 24);
    text.append(intDigits);
    text += '.';
    text.append(fracDigits);
    text += 'e';
    text += std::to_string(exponent);
    return strtold_l(text.c_str(), nullptr, ClassicLocale());
}

// ---------------------------------------------------------------------------
// The 18 significant digits of a value.

// 0.d1 d2 ... d18 x 10^k with d1 not 0: |x| correctly rounded to 18 significant
// digits, a halfway case to the even digit.
struct Decimal18 {
    // Characters '0' to '9' without a terminating null, so a length has to go with them.
    char digits[18];
    // 123.45 has k = 3 and 0.05 has k = -1: when positive, k is the number of digits before the
    // decimal point.
    int k;
};

constexpr int kDigits18 = 18;
constexpr std::uint64_t kTenTo17 = 100000000000000000ULL;
constexpr std::uint64_t kTenTo18 = 1000000000000000000ULL;

// How the part of an exact quotient that is dropped compares with one half.
enum class Dropped { Zero, BelowHalf, Half, AboveHalf };

constexpr int kMaxPowerOfFive = 55;  // 5^55 < 2^128 < 5^56
constexpr auto kPowersOfFive = [] {
    std::array<U128, kMaxPowerOfFive + 1> table{};
    table[0] = 1;
    for (int i = 1; i <= kMaxPowerOfFive; ++i)
        table[i] = table[i - 1] * 5;
    return table;
}();

int BitWidth(U128 value) {
    const auto high = static_cast<std::uint64_t>(value >> 64);
    if (high != 0)
        return 64 + std::bit_width(high);
    return std::bit_width(static_cast<std::uint64_t>(value));
}

// A 192-bit unsigned integer, least significant word first.
struct U192 {
    std::uint64_t word[3];
};

// Long multiplication by the two halves of b. The middle sum can pass 64 bits, so it is kept in
// 128 and its carry goes into the top word; the product is below 2^192, so the top word cannot
// overflow.
U192 MultiplyWide(std::uint64_t a, U128 b) {
    const U128 low = static_cast<U128>(a) * static_cast<std::uint64_t>(b);
    const U128 high = static_cast<U128>(a) * static_cast<std::uint64_t>(b >> 64);
    const U128 middle = (low >> 64) + static_cast<std::uint64_t>(high);
    return {{static_cast<std::uint64_t>(low), static_cast<std::uint64_t>(middle),
             static_cast<std::uint64_t>(high >> 64) + static_cast<std::uint64_t>(middle >> 64)}};
}

// floor(n / 2^shift), known to fit 64 bits, for shift from 1 to 191; dropped tells
// how the bits shifted out compare with 2^(shift - 1).
std::uint64_t ShiftRight(const U192& n, int shift, Dropped& dropped) {
    const int word = shift / 64;
    const int bit = shift % 64;
    // For shift 70, word is 1 and bit is 6: the low 58 bits come from word 1 and the upper ones
    // from word 2. With bit 0 the second step must be skipped, since shifting a 64-bit word by 64
    // is undefined.
    std::uint64_t quotient = n.word[word] >> bit;
    if (bit != 0 && word + 1 < 3)
        quotient |= n.word[word + 1] << (64 - bit);

    // The highest bit dropped is worth one half, and the bits under it tell a tie from more than
    // half. For n = 11 and shift 2 the quotient is 2 and both dropped bits are set, so 0.75 is
    // AboveHalf.
    const int halfBit = shift - 1;
    const int halfWord = halfBit / 64;
    const std::uint64_t halfMask = std::uint64_t{1} << (halfBit % 64);
    const bool half = (n.word[halfWord] & halfMask) != 0;
    bool below = (n.word[halfWord] & (halfMask - 1)) != 0;
    for (int i = 0; i < halfWord; ++i)
        below = below || n.word[i] != 0;
    if (half) {
        dropped = below ? Dropped::AboveHalf : Dropped::Half;
    } else {
        dropped = below ? Dropped::BelowHalf : Dropped::Zero;
    }
    return quotient;
}

// floor(x x 10^scale) with what it drops, computed exactly with integers; false
// when the numbers involved do not fit. x = m x 2^e2.
bool ScaledExactly(std::uint64_t m, int e2, int scale, std::uint64_t& quotient, Dropped& dropped) {
    if (scale >= 0) {
        // x x 10^scale = m x 5^scale x 2^(e2 + scale).
        int fives = scale;
        // Powers beyond the table are multiplied into m while it has room. The product stays
        // exact, or the function gives up.
        while (fives > kMaxPowerOfFive) {
            if (m > std::numeric_limits<std::uint64_t>::max() / 5)
                return false;
            m *= 5;
            --fives;
        }
        const U192 product = MultiplyWide(m, kPowersOfFive[fives]);
        const int twos = e2 + scale;
        // No bits are dropped here, and as the result fits 64 bits, the low word of the product
        // holds all of it.
        if (twos >= 0) {
            // The value is a whole number below 10^19.
            quotient = product.word[0] << twos;
            dropped = Dropped::Zero;
            return true;
        }
        if (-twos >= 192)
            return false;
        quotient = ShiftRight(product, -twos, dropped);
        return true;
    }
    // x x 10^scale = m x 2^(e2 + scale) / 5^-scale.
    const int fives = -scale;
    if (fives > kMaxPowerOfFive)
        return false;
    const int twos = e2 + scale;
    // The power of two goes to whichever side makes it a left shift, so no bits are lost before
    // the division. The width checks keep the shifted side below 2^127.
    U128 numerator = m;
    U128 denominator = kPowersOfFive[fives];
    if (twos >= 0) {
        if (std::bit_width(m) + twos > 127)
            return false;
        numerator <<= twos;
    } else {
        if (BitWidth(denominator) - twos > 127)
            return false;
        denominator <<= -twos;
    }
    quotient = static_cast<std::uint64_t>(numerator / denominator);
    const U128 remainder = numerator % denominator;
    // Comparing the remainder with what is missing to the next whole number avoids doubling it,
    // which could overflow 128 bits when the denominator is 5^55.
    const U128 rest = denominator - remainder;
    if (remainder == 0) {
        dropped = Dropped::Zero;
    } else if (remainder < rest) {
        dropped = Dropped::BelowHalf;
    } else if (remainder == rest) {
        dropped = Dropped::Half;
    } else {
        dropped = Dropped::AboveHalf;
    }
    return true;
}

// The exact digits with integers, for normal values of moderate magnitude (the
// whole Real48 range and well beyond it).
bool Digits18Exactly(Extended magnitude, Decimal18& out) {
    const ExtendedBits bits = BitsOf(magnitude);
    const int biased = bits.signExponent & kExponentMask;
    // Zero, denormals and values without the leading bit are refused, because the exponent formula
    // below assumes that bit is set.
    if (biased == 0 || (bits.significand >> 63) == 0)
        return false;
    const int e2 = biased - kExtendedBias;  // magnitude lies in [2^e2, 2^(e2 + 1))
    if (e2 < -300 || e2 > 300)
        return false;

    // Removing trailing zero bits makes m as small as it can be, which leaves room for the factors
    // of five in ScaledExactly. For 1.5, m is 3 and exponent2 is -1.
    const int zeros = std::countr_zero(bits.significand);
    const std::uint64_t m = bits.significand >> zeros;
    const int exponent2 = e2 - 63 + zeros;

    // floor(e2 x log10(2)) + 1 is k or k - 1 (exact floor for |e2| well beyond 300).
    int k = ((e2 * 78913) >> 18) + 1;
    std::uint64_t value;
    Dropped dropped;
    // Scaling by 10^(18 - k) puts the value between 10^17 and 10^19: 18 digits if k was right, 19
    // if it was one too low.
    if (!ScaledExactly(m, exponent2, kDigits18 - k, value, dropped))
        return false;
    // 10^20 shows this: e2 is 66, which gives k = 20, and the scaled value is 10^18. Dividing by
    // 10 leaves 10^17 and k becomes 21, that is 0.1 x 10^21.
    if (value >= kTenTo18) {
        // One digit too many: fold the last digit into what is dropped.
        const int last = static_cast<int>(value % 10);
        value /= 10;
        ++k;
        // The last digit outweighs the part dropped earlier, which matters only next to 0 or 5: a
        // 5 with nothing after it is an exact tie, a 5 with something after it is more than half,
        // and a 4 stays below half whatever follows. Rounding here and again below would round
        // twice.
        if (last == 0) {
            dropped = dropped == Dropped::Zero ? Dropped::Zero : Dropped::BelowHalf;
        } else if (last < 5) {
            dropped = Dropped::BelowHalf;
        } else if (last == 5) {
            dropped = dropped == Dropped::Zero ? Dropped::Half : Dropped::AboveHalf;
        } else {
            dropped = Dropped::AboveHalf;
        }
    }
    if (dropped == Dropped::AboveHalf || (dropped == Dropped::Half && (value & 1) != 0)) {
        ++value;
        // Eighteen nines rounded up have 19 digits; going back to 10^17 with k one higher keeps
        // the first digit non-zero.
        if (value == kTenTo18) {
            value = kTenTo17;
            ++k;
        }
    }
    for (int i = kDigits18 - 1; i >= 0; --i) {
        out.digits[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.k = k;
    return true;
}

// Any other finite non-zero value: the C library's correctly rounded digits. Only
// the digits and the exponent are read, never the locale's decimal point.
Decimal18 Digits18ByLibrary(Extended magnitude) {
    char text[64];
    // One digit before the point and 17 after it make 18. The printed form is d.ddd x 10^e, while
    // k counts from 0.ddd, hence the 1 added to the exponent: 1e+20 gives k = 21.
    std::snprintf(text, sizeof text, "%.17Le", magnitude);
    Decimal18 out{};
    int count = 0;
    const char* p = text;
    for (; *p != '\0' && *p != 'e'; ++p) {
        if (IsDigit(*p) && count < kDigits18)
            out.digits[count++] = *p;
    }
    out.k = (*p == 'e' ? std::atoi(p + 1) : 0) + 1;
    return out;
}

// Expects a finite value above zero. The integer path refuses what it cannot do exactly instead of
// approximating, so the fallback is for range and not for accuracy.
Decimal18 Digits18(Extended magnitude) {
    Decimal18 out;
    if (!Digits18Exactly(magnitude, out))
        out = Digits18ByLibrary(magnitude);
    return out;
}

// ---------------------------------------------------------------------------
// Writing amounts.

void AppendGeneralLayout(std::string& out, const char* digits, int count, int k, int precision,
                         const Separators& separators) {
    if (count == 0) {
        out += '0';
        return;
    }
    // From k = -3 up to the precision the number is written out in full: 0.0001234 has k = -3 and
    // stays as it is, while 0.00001234 has k = -4 and becomes 1.234E-5.
    if (k >= -3 && k <= precision) {
        if (k <= 0) {
            out += '0';
            out += separators.decimal;
            out.append(static_cast<std::size_t>(-k), '0');
            out.append(digits, static_cast<std::size_t>(count));
        } else if (count > k) {
            out.append(digits, static_cast<std::size_t>(k));
            out += separators.decimal;
            out.append(digits + k, static_cast<std::size_t>(count - k));
        } else {
            // The digits end before the decimal point does, because trailing zeros were trimmed:
            // "12" with k = 4 becomes 1200.
            out.append(digits, static_cast<std::size_t>(count));
            out.append(static_cast<std::size_t>(k - count), '0');
        }
        return;
    }
    out += digits[0];
    if (count > 1) {
        out += separators.decimal;
        out.append(digits + 1, static_cast<std::size_t>(count - 1));
    }
    out += 'E';
    const int exponent = k - 1;
    if (exponent < 0)
        out += '-';
    out += std::to_string(std::abs(exponent));
}

void AppendNumberLayout(std::string& out, const char* digits, int count, int k, int places,
                        const Separators& separators) {
    if (k <= 0) {
        out += '0';
    } else {
        // A separator goes in where the digits still to come before the point are a multiple of
        // three: with k = 7 that is before digits 1 and 4, giving 1,234,567. Positions past count
        // are trimmed or rounded-off digits and read as 0.
        for (int i = 0; i < k; ++i) {
            if (i > 0 && (k - i) % 3 == 0)
                out += separators.thousands;
            out += i < count ? digits[i] : '0';
        }
    }
    if (places <= 0)
        return;
    out += separators.decimal;
    int written = 0;
    // A negative k stands for zeros between the point and the first digit, cut off at places. 0.05
    // with two places writes one zero here, then the 5.
    if (k < 0) {
        written = std::min(-k, places);
        out.append(static_cast<std::size_t>(written), '0');
    }
    for (int i = std::max(k, 0); i < count && written < places; ++i, ++written)
        out += digits[i];
    // Puts back trimmed zeros, so 1.5 with two places reads 1.50. Neither step above writes more
    // than places characters, so the count is not negative.
    out.append(static_cast<std::size_t>(places - written), '0');
}

constexpr int kMinPrecision = 2;
// Decimal18 holds this many digits, and FormatAmount relies on the limit when it indexes them.
constexpr int kMaxPrecision = 18;
constexpr int kMaxPlaces = 18;
// Far below any k an extended value can have, so that k + digits cannot overflow.
constexpr int kMinDigits = -100000;

// Created on first use. CurrentSeparators hands out a reference to this same object, so a
// reference kept by a caller shows later changes.
Separators& ProcessSeparators() {
    static Separators separators;
    return separators;
}

void CheckOperands(Extended a, Extended b) {
    if (!std::isfinite(a) || !std::isfinite(b))
        throw EInvalidOp();
}

// The operands were finite, so an infinite result can only mean that the extended range was
// exceeded.
Extended CheckResult(Extended result) {
    if (std::isnan(result))
        throw EInvalidOp();
    if (std::isinf(result))
        throw EOverflow();
    return result;
}

}  // namespace

// ---------------------------------------------------------------------------

Real48 ToReal48(Extended x) {
    // 1.0 has significand 2^63 and exponent 16383: kept is 2^39, e is 129 and the fraction is 0,
    // so byte 0 is 129 and the others are 0.
    const ExtendedBits bits = BitsOf(x);
    const int biased = bits.signExponent & kExponentMask;
    if (biased == kExponentMask)
        throw EOverflow();  // infinite or not a number
    // Negative zero comes here too and loses its sign.
    if (bits.significand == 0)
        return {};

    // Keep the top 40 bits; the 41st decides, the bits below it are not looked at.
    std::uint64_t kept = bits.significand >> 24;
    if (((bits.significand >> 23) & 1) != 0)
        ++kept;
    int e = biased - kReal48ToExtendedBias;
    if ((kept >> 40) != 0) {
        kept >>= 1;  // carried out of the top bit: the next power of two
        ++e;
    }
    // Tested after the rounding carry, which can lift a value just below the range into it. An
    // exponent byte of 0 would read as zero anyway.
    if (e <= 0)
        return {};
    if (e > 255)
        throw EOverflow();

    Real48 r;
    r.bytes[0] = static_cast<std::uint8_t>(e);
    // The leading bit is implied by a non-zero exponent byte and is not stored. The 39 bits left
    // fill four bytes and seven bits of the fifth, whose top bit is free for the sign.
    const std::uint64_t fraction = kept & ((std::uint64_t{1} << 39) - 1);
    for (int i = 0; i < 5; ++i)
        r.bytes[1 + i] = static_cast<std::uint8_t>(fraction >> (8 * i));
    if ((bits.signExponent & kSignBit) != 0)
        r.bytes[5] |= 0x80;
    return r;
}

Extended FromReal48(const Real48& r) {
    const int e = r.bytes[0];
    // Exponent byte 0 means zero whatever the other five bytes hold.
    if (e == 0)
        return 0.0L;
    std::uint64_t fraction = r.bytes[5] & 0x7F;
    for (int i = 4; i >= 1; --i)
        fraction = (fraction << 8) | r.bytes[i];
    // Restores the implied leading bit and puts the fraction right below it. The 24 low bits are
    // zero, so the conversion is exact and ToReal48 gives back the same bytes for a non-zero
    // value.
    const std::uint64_t significand = (std::uint64_t{1} << 63) | (fraction << 24);
    std::uint16_t signExponent = static_cast<std::uint16_t>(e + kReal48ToExtendedBias);
    if ((r.bytes[5] & 0x80) != 0)
        signExponent |= kSignBit;
    return ExtendedOf(significand, signExponent);
}

// Accepts spaces, a sign, digits, the decimal separator with more digits, an exponent and spaces,
// in that order. The thousands separator is not accepted, so text that FormatAmount grouped with
// it cannot be read back.
Extended ParseAmount(std::string_view text, const Separators& separators) {
    const std::string_view separator = separators.decimal;
    const char* p = text.data();
    const char* const end = p + text.size();

    while (p != end && *p == ' ')
        ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }

    // Up to 19 significant digits gathered exactly; value = mantissa x 10^power.
    std::uint64_t mantissa = 0;
    int gathered = 0;
    long long power = 0;
    bool digitsDropped = false;  // a non-zero digit beyond the 19th
    // Leading zeros do not use up the 19 digits, but after the separator they still lower power:
    // "0.05" gives mantissa 5 and power -2. Past the 19th digit an integer digit raises power
    // instead, and dropped zeros leave the value exact.
    auto addDigit = [&](char c, bool inFraction) {
        const int digit = c - '0';
        if (gathered < kMaxGatheredDigits) {
            if (mantissa != 0 || digit != 0) {
                mantissa = mantissa * 10 + static_cast<unsigned>(digit);
                ++gathered;
            }
            if (inFraction)
                --power;
        } else {
            if (!inFraction)
                ++power;
            if (digit != 0)
                digitsDropped = true;
        }
    };

    const char* const intBegin = p;
    while (p != end && IsDigit(*p))
        addDigit(*p++, false);
    const char* const intEnd = p;
    bool readSome = intEnd != intBegin;
    const char* fracBegin = p;
    // The separator is UTF-8 and may be several bytes long, so it is compared as a whole. An empty
    // one means that no fraction can be read.
    if (!separator.empty() && static_cast<std::size_t>(end - p) >= separator.size() &&
        std::memcmp(p, separator.data(), separator.size()) == 0) {
        p += separator.size();
        readSome = true;
        fracBegin = p;
        while (p != end && IsDigit(*p))
            addDigit(*p++, true);
    }
    const char* const fracEnd = p;
    if (!readSome)
        ThrowNotAFloat(text);

    int exponent = 0;
    bool exponentNegative = false;
    if (p != end && (*p == 'E' || *p == 'e')) {
        ++p;
        if (p != end && (*p == '+' || *p == '-')) {
            exponentNegative = *p == '-';
            ++p;
        }
        while (p != end && IsDigit(*p) && exponent < kExponentLimit) {
            exponent = exponent * 10 + (*p++ - '0');
        }
    }
    while (p != end && *p == ' ')
        ++p;
    if (p != end)
        ThrowNotAFloat(text);

    const long long signedExponent = exponentNegative ? -exponent : exponent;
    const long long net = power + signedExponent;
    Extended value;
    // Zero is settled first, so that the size of its exponent does not matter.
    if (mantissa == 0) {
        value = 0.0L;
    } else if (!digitsDropped && net >= -kMaxExactPowerOfTen && net <= kMaxExactPowerOfTen) {
        // Up to 19 digits fit the 64-bit significand exactly, so the one multiplication or
        // division is the only rounding.
        const auto whole = static_cast<Extended>(mantissa);
        value = net >= 0 ? whole * kExactPowersOfTen[net] : whole / kExactPowersOfTen[-net];
    } else if (!digitsDropped && net > kMaxExactPowerOfTen &&
               net - kMaxExactPowerOfTen < kMaxGatheredDigits &&
               mantissa < kIntegerPowersOfTen[kMaxGatheredDigits - (net - kMaxExactPowerOfTen)]) {
        // Shift the surplus powers of ten into the whole number, which stays exact.
        const std::uint64_t whole = mantissa * kIntegerPowersOfTen[net - kMaxExactPowerOfTen];
        // "5e30" has three surplus powers: 5 is below 10^16, so whole is 5000, which is then
        // multiplied by 10^27.
        value = static_cast<Extended>(whole) * kExactPowersOfTen[kMaxExactPowerOfTen];
    } else {
        // Works from the digits as typed and the typed exponent, not from mantissa and power,
        // which have lost the digits past the 19th.
        value = ConvertExactly(
            std::string_view(intBegin, static_cast<std::size_t>(intEnd - intBegin)),
            std::string_view(fracBegin, static_cast<std::size_t>(fracEnd - fracBegin)),
            signedExponent);
        if (std::isinf(value))
            ThrowNotAFloat(text);  // beyond the extended range
    }
    return negative ? -value : value;
}

Extended ParseAmount(std::string_view text) {
    return ParseAmount(text, CurrentSeparators());
}

std::string FormatAmount(Extended x, AmountForm form, int precision, int digits,
                         const Separators& separators) {
    if (std::isnan(x))
        return "NAN";
    if (std::isinf(x))
        return x < 0 ? "-INF" : "INF";

    precision = std::clamp(precision, kMinPrecision, kMaxPrecision);
    Decimal18 decimal{};
    int count = 0;
    int k = 0;
    bool negative = false;
    // Zero skips this block with count and k at 0 and no sign, so negative zero is also shown
    // without a minus.
    if (x != 0) {
        negative = std::signbit(x);
        decimal = Digits18(std::fabs(x));
        k = decimal.k;
        // More than 18 places are never shown, so digits beyond that choose nothing.
        const int n = form == AmountForm::General
                          ? precision
                          : std::min(k + std::clamp(digits, kMinDigits, kMaxPlaces), precision);
        // n is how many digits to keep. 123.456 with two places has k = 3 and n = 5; the next
        // digit is 6, so 12345 becomes 12346. For 0.0004 n is -1: the value lies too far below the
        // last place to round up to it.
        if (n < 0) {
            count = 0;
        } else if (n < kDigits18 && decimal.digits[n] >= '5') {
            int i = n - 1;
            // A carry runs back through nines. 9.996 with two places finds nothing else, so the
            // digits become a single 1 and k goes from 1 to 2, which reads 10.00. With n = 0 the
            // same branch turns 0.006 into 0.01.
            while (i >= 0 && decimal.digits[i] == '9')
                --i;
            if (i < 0) {
                decimal.digits[0] = '1';
                count = 1;
                ++k;
            } else {
                ++decimal.digits[i];
                count = i + 1;  // the nines after it became zeros
            }
        } else {
            count = std::min(n, kDigits18);
        }
        // Both layouts rely on trimmed digits: the general one shows no trailing zeros, and the
        // number one pads to its places itself.
        while (count > 0 && decimal.digits[count - 1] == '0')
            --count;
        if (count == 0) {
            // Nothing is left to show: the value reads as a plain zero.
            k = 0;
            // Keeps -0.004 with two places from reading -0.00.
            negative = false;
        }
    }

    std::string out;
    if (negative)
        out += '-';
    // Checked after rounding, as a carry can raise k. With precision 12, a number of 13 integer
    // digits has more than can be shown and takes the general layout, which switches to an
    // exponent.
    if (form == AmountForm::General || k > precision) {
        AppendGeneralLayout(out, decimal.digits, count, k, precision, separators);
    } else {
        AppendNumberLayout(out, decimal.digits, count, k, std::min(digits, kMaxPlaces), separators);
    }
    return out;
}

std::string FormatAmount(Extended x, AmountForm form, int precision, int digits) {
    return FormatAmount(x, form, precision, digits, CurrentSeparators());
}

const Separators& CurrentSeparators() {
    return ProcessSeparators();
}

void SetCurrentSeparators(Separators separators) {
    ProcessSeparators() = std::move(separators);
}

Extended Add(Extended a, Extended b) {
    CheckOperands(a, b);
    return CheckResult(a + b);
}

Extended Subtract(Extended a, Extended b) {
    CheckOperands(a, b);
    return CheckResult(a - b);
}

Extended Multiply(Extended a, Extended b) {
    CheckOperands(a, b);
    return CheckResult(a * b);
}

Extended Divide(Extended a, Extended b) {
    CheckOperands(a, b);
    // Division by zero is caught before dividing, since the infinity it gives would be reported by
    // CheckResult as an overflow.
    if (b == 0) {
        if (a == 0)
            throw EInvalidOp();
        throw EZeroDivide();
    }
    return CheckResult(a / b);
}

}  // namespace kovra
