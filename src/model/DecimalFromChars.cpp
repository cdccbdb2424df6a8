// SPDX-License-Identifier: GPL-3.0-or-later
#include "DecimalFromChars.h"

#include <algorithm>
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// The digits are read exactly, as a fraction of two big integers, and the
// double is found by long division of the two: slow beside the standard
// library's readers, but short, and right by construction. The model reads
// a handful of numbers per command.

namespace {

// Significant digits kept. A decimal that lies exactly halfway between two
// doubles has at most 767 of them, so a number cut after this many, with a
// digit 1 standing in for the non-zero digits cut off, rounds as the whole
// number does.
constexpr std::size_t keptDigits = 800;

// Where the exponent's text is read no further: beyond it the number is out
// of range whatever the length of its digits, short of a petabyte of them.
constexpr long long exponentLimit = 1'000'000'000'000'000;

constexpr int mantissaBits = 53;
// The exponent of the last bit of the smallest subnormal, 2^-1074, and of
// the largest double's last bit, 2^971.
constexpr long long minExponent = -1074;
constexpr long long maxExponent = 971;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithWord(const char *at, const char *last, std::string_view word)
{
    if (last - at < static_cast<std::ptrdiff_t>(word.size()))
        return false;
    return std::equal(word.begin(), word.end(), at, [](char w, char c) { return lower(c) == w; });
}

// A natural number of any size, least significant 32 bits first, with no
// zero limbs at the top; just the operations the division needs.
class Natural
{
public:
    explicit Natural(std::uint32_t value)
    {
        if (value != 0)
            m_limbs.push_back(value);
    }

    /** *this × factor + addend */
    void multiplyAdd(std::uint32_t factor, std::uint32_t addend)
    {
        std::uint64_t carry = addend;
        for (std::uint32_t &limb : m_limbs) {
            carry += std::uint64_t{limb} * factor;
            limb = static_cast<std::uint32_t>(carry);
            carry >>= 32;
        }
        if (carry != 0)
            m_limbs.push_back(static_cast<std::uint32_t>(carry));
    }

    void multiplyByPowerOfTen(long long power)
    {
        for (; power >= 9; power -= 9)
            multiplyAdd(1'000'000'000, 0);
        std::uint32_t rest = 1;
        for (; power > 0; --power)
            rest *= 10;
        multiplyAdd(rest, 0);
    }

    void shiftLeft(long long bits)
    {
        if (m_limbs.empty())
            return;
        const auto part = static_cast<unsigned>(bits % 32);
        if (part != 0) {
            std::uint32_t carry = 0;
            for (std::uint32_t &limb : m_limbs) {
                const std::uint32_t out = limb >> (32 - part);
                limb = (limb << part) | carry;
                carry = out;
            }
            if (carry != 0)
                m_limbs.push_back(carry);
        }
        m_limbs.insert(m_limbs.begin(), static_cast<std::size_t>(bits / 32), 0);
    }

    void shiftRightOne()
    {
        for (std::size_t i = 0; i < m_limbs.size(); ++i) {
            const std::uint32_t next = i + 1 < m_limbs.size() ? m_limbs[i + 1] : 0;
            m_limbs[i] = (m_limbs[i] >> 1) | (next << 31);
        }
        trim();
    }

    /** *this - other, where other is not larger. */
    void subtract(const Natural &other)
    {
        std::uint32_t borrow = 0;
        for (std::size_t i = 0; i < m_limbs.size(); ++i) {
            const std::uint64_t taken = std::uint64_t{borrow} + (i < other.m_limbs.size() ? other.m_limbs[i] : 0);
            borrow = m_limbs[i] < taken ? 1 : 0;
            m_limbs[i] = static_cast<std::uint32_t>(m_limbs[i] - taken);
        }
        trim();
    }

    long long bitLength() const
    {
        if (m_limbs.empty())
            return 0;
        return 32 * static_cast<long long>(m_limbs.size() - 1) + std::bit_width(m_limbs.back());
    }

    friend std::strong_ordering operator<=>(const Natural &a, const Natural &b)
    {
        if (a.m_limbs.size() != b.m_limbs.size())
            return a.m_limbs.size() <=> b.m_limbs.size();
        for (std::size_t i = a.m_limbs.size(); i-- > 0;) {
            if (a.m_limbs[i] != b.m_limbs[i])
                return a.m_limbs[i] <=> b.m_limbs[i];
        }
        return std::strong_ordering::equal;
    }

private:
    void trim()
    {
        while (!m_limbs.empty() && m_limbs.back() == 0)
            m_limbs.pop_back();
    }

    std::vector<std::uint32_t> m_limbs;
};

struct Quotient
{
    std::uint64_t whole; // rounded down
    bool roundUp;        // the nearest integer is whole + 1, ties to even
};

/** numerator / (denominator × 2^exponent), which must be below 2^(mantissaBits + 1). */
Quotient divide(Natural numerator, Natural denominator, long long exponent)
{
    if (exponent >= 0)
        denominator.shiftLeft(exponent);
    else
        numerator.shiftLeft(-exponent);

    Natural step = denominator;
    step.shiftLeft(mantissaBits);
    std::uint64_t whole = 0;
    for (int bit = mantissaBits; bit >= 0; --bit) {
        if (numerator >= step) {
            numerator.subtract(step);
            whole |= std::uint64_t{1} << bit;
        }
        step.shiftRightOne();
    }
    // What is left is the remainder: it rounds up past half the divisor.
    numerator.shiftLeft(1);
    const auto half = numerator <=> denominator;
    return {whole, half > 0 || (half == 0 && (whole & 1) != 0)};
}

/**
 * The bits of the double nearest to digits × 10^scale, where digits has no
 * leading zero and is not empty; false where that double is infinite or
 * zero.
 */
bool nearestDouble(std::string_view digits, long long scale, std::uint64_t &bits)
{
    // The number lies in [10^leading, 10^(leading + 1)).
    const long long leading = static_cast<long long>(digits.size()) - 1 + scale;
    if (leading > 308) // above 1.8e308
        return false;
    if (leading < -324) // below 1e-324, less than half the smallest subnormal
        return false;

    Natural numerator(0);
    for (std::size_t i = 0; i < digits.size(); i += 9) {
        std::uint32_t chunk = 0;
        std::uint32_t factor = 1;
        for (const char c : digits.substr(i, 9)) {
            chunk = chunk * 10 + static_cast<std::uint32_t>(c - '0');
            factor *= 10;
        }
        numerator.multiplyAdd(factor, chunk);
    }
    Natural denominator(1);
    if (scale >= 0)
        numerator.multiplyByPowerOfTen(scale);
    else
        denominator.multiplyByPowerOfTen(-scale);

    // numerator / denominator lies below 2^(n - d + 1) and above 2^(n - d - 1)
    // for bit lengths n and d: divided by 2^exponent it has 53 or 54 bits,
    // unless the exponent is held at the subnormals' and it has fewer.
    long long exponent = std::max(numerator.bitLength() - denominator.bitLength() - mantissaBits, minExponent);
    Quotient quotient = divide(numerator, denominator, exponent);
    constexpr std::uint64_t hiddenBit = std::uint64_t{1} << (mantissaBits - 1);
    if (quotient.whole >= 2 * hiddenBit)
        quotient = divide(numerator, denominator, ++exponent);

    std::uint64_t mantissa = quotient.whole + (quotient.roundUp ? 1 : 0);
    if (mantissa == 2 * hiddenBit) {
        mantissa = hiddenBit;
        ++exponent;
    }
    if (exponent > maxExponent || mantissa == 0)
        return false;
    if (mantissa < hiddenBit) {
        bits = mantissa; // subnormal, exponent is minExponent
    } else {
        const auto biased = static_cast<std::uint64_t>(exponent - minExponent + 1);
        bits = (biased << (mantissaBits - 1)) | (mantissa - hiddenBit);
    }
    return true;
}

std::from_chars_result infinityOrNan(const char *first, const char *at, const char *last, bool negative, double &value)
{
    if (startsWithWord(at, last, "inf")) {
        constexpr double infinity = std::numeric_limits<double>::infinity();
        value = negative ? -infinity : infinity;
        return {at + (startsWithWord(at + 3, last, "inity") ? 8 : 3), std::errc{}};
    }
    if (startsWithWord(at, last, "nan")) {
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        value = negative ? -nan : nan;
        const char *end = at + 3;
        if (end != last && *end == '(') {
            const char *p = end + 1;
            while (p != last && (isDigit(*p) || (lower(*p) >= 'a' && lower(*p) <= 'z') || *p == '_'))
                ++p;
            if (p != last && *p == ')')
                end = p + 1;
        }
        return {end, std::errc{}};
    }
    return {first, std::errc::invalid_argument};
}

} // namespace

std::from_chars_result DecimalFromChars(const char *first, const char *last, double &value)
{
    const char *p = first;
    const bool negative = p != last && *p == '-';
    if (negative)
        ++p;
    const char *const start = p;

    // The number is digits × 10^scale.
    std::string digits;
    digits.reserve(std::min<std::size_t>(static_cast<std::size_t>(last - first), keptDigits + 1));
    long long scale = 0;
    bool anyDigit = false;
    bool cutNonZero = false;
    const auto take = [&](char c) {
        anyDigit = true;
        if (digits.empty() && c == '0')
            return;
        if (digits.size() < keptDigits) {
            digits += c;
        } else {
            ++scale;
            cutNonZero = cutNonZero || c != '0';
        }
    };
    for (; p != last && isDigit(*p); ++p)
        take(*p);
    if (p != last && *p == '.') {
        const char *fraction = p + 1;
        for (; fraction != last && isDigit(*fraction); ++fraction) {
            take(*fraction);
            --scale;
        }
        if (anyDigit)
            p = fraction;
    }
    if (!anyDigit)
        return infinityOrNan(first, start, last, negative, value);

    // An exponent counts only with its digits; "1e+" is 1 followed by "e+".
    if (p != last && (*p == 'e' || *p == 'E')) {
        const char *e = p + 1;
        const bool exponentNegative = e != last && *e == '-';
        if (e != last && (*e == '+' || *e == '-'))
            ++e;
        if (e != last && isDigit(*e)) {
            long long exponent = 0;
            for (; e != last && isDigit(*e); ++e)
                exponent = std::min(exponent * 10 + (*e - '0'), exponentLimit);
            scale += exponentNegative ? -exponent : exponent;
            p = e;
        }
    }

    if (cutNonZero) {
        digits += '1';
        --scale;
    }
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
        ++scale;
    }

    std::uint64_t bits = 0;
    if (!digits.empty() && !nearestDouble(digits, scale, bits))
        return {p, std::errc::result_out_of_range};
    if (negative)
        bits |= std::uint64_t{1} << 63;
    value = std::bit_cast<double>(bits);
    return {p, std::errc{}};
}
