// SPDX-License-Identifier: GPL-3.0-or-later
#include "FormatResult.h"

#include "FloatingPoint.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace {

// The decimal digits of a finite value rounded to a number of significant
// digits, and the decimal exponent of the first of them. std::to_chars does
// the rounding, correctly, and never looks at the process's locale.
struct Decimal
{
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

Decimal decimalDigits(double value, int significant)
{
    char buffer[64];
    const auto converted =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, significant - 1);
    const std::string_view text(buffer, static_cast<std::size_t>(converted.ptr - buffer));

    Decimal result;
    std::size_t pos = 0;
    if (pos < text.size() && text[pos] == '-') {
        result.negative = true;
        ++pos;
    }
    const std::size_t e = text.find('e', pos);
    for (std::size_t i = pos; i < e; ++i) {
        if (text[i] != '.')
            result.digits += text[i];
    }
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), result.exponent);
    return result;
}

void dropTrailingZeros(std::string &digits)
{
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
}

std::string nonFiniteText(double value)
{
    if (std::isnan(value))
        return "Nan";
    return value < 0 ? "-Inf" : "Inf";
}

} // namespace

double IntegerPower(double x, std::int32_t n)
{
    double r = 1.0;
    // Widened so that the magnitude of the smallest 32-bit value is representable.
    const std::int64_t count = std::abs(static_cast<std::int64_t>(n));
    for (std::int64_t i = 0; i < count; ++i)
        r = fp::mul(r, x);
    if (n < 0)
        r = fp::div(1.0, r);
    return r;
}

std::string FormatResult(double value, std::int32_t digits, char decimalSeparator)
{
    if (fp::equal(value, 0.0))
        return "0";
    if (digits < 0)
        return {};

    const double scale = IntegerPower(10.0, digits);
    const double s = fp::mul(value, scale);
    const std::int64_t n = fp::roundToInt64(s);
    const double r = fp::div(fp::fromInt64(n), scale);

    if (fp::greater(IntegerPower(10.0, -digits), fp::abs(r)))
        return FormatExponent(value, digits, decimalSeparator);
    return FormatGeneral(r, decimalSeparator);
}

std::string FormatGeneral(double value, char decimalSeparator)
{
    if (!std::isfinite(value))
        return nonFiniteText(value);
    if (value == 0.0)
        return "0";

    constexpr int significant = 15;
    Decimal d = decimalDigits(value, significant);
    std::string text = d.negative ? "-" : "";

    if (d.exponent >= -5 && d.exponent <= 14) {
        // Built as "0", not assigned from a literal: GCC 12 with the sanitizers
        // on reports a false -Wrestrict for that assignment.
        std::string integerPart(1, '0');
        std::string fractionPart;
        if (d.exponent >= 0) {
            const auto integerCount = static_cast<std::size_t>(d.exponent) + 1;
            integerPart = d.digits.substr(0, integerCount);
            fractionPart = d.digits.substr(integerCount);
        } else {
            fractionPart = std::string(static_cast<std::size_t>(-d.exponent - 1), '0') + d.digits;
        }
        dropTrailingZeros(fractionPart);
        text += integerPart;
        if (!fractionPart.empty()) {
            text += decimalSeparator;
            text += fractionPart;
        }
        return text;
    }

    std::string fraction = d.digits.substr(1);
    dropTrailingZeros(fraction);
    text += d.digits[0];
    if (!fraction.empty()) {
        text += decimalSeparator;
        text += fraction;
    }
    text += 'E';
    if (d.exponent < 0)
        text += '-';
    text += std::to_string(std::abs(d.exponent));
    return text;
}

std::string FormatExponent(double value, int precision, char decimalSeparator)
{
    if (!std::isfinite(value))
        return nonFiniteText(value);

    const int p = std::clamp(precision, 2, 15);
    const Decimal d = decimalDigits(value, p);
    std::string text = d.negative ? "-" : "";
    text += d.digits[0];
    text += decimalSeparator;
    text += d.digits.substr(1);
    if (d.exponent != 0) {
        text += 'E';
        text += d.exponent < 0 ? '-' : '+';
        text += std::to_string(std::abs(d.exponent));
    }
    return text;
}

std::string FormatShortest(double value, char decimalSeparator)
{
    // std::to_chars with no format gives the shortest digits that read back
    // as the same double, locale-free; only the decimal point and the
    // exponent's spelling are made the program's own.
    char buffer[64];
    const auto converted = std::to_chars(buffer, buffer + sizeof buffer, value);
    const std::string_view text(buffer, static_cast<std::size_t>(converted.ptr - buffer));

    const std::size_t e = text.find('e');
    std::string result;
    result.reserve(text.size());
    for (const char c : text.substr(0, e))
        result += c == '.' ? decimalSeparator : c;
    if (e != std::string_view::npos) {
        result += 'E';
        std::size_t pos = e + 1;
        if (text[pos] == '-')
            result += '-';
        if (text[pos] == '-' || text[pos] == '+')
            ++pos;
        while (pos + 1 < text.size() && text[pos] == '0')
            ++pos;
        result += text.substr(pos);
    }
    return result;
}
