// SPDX-License-Identifier: GPL-3.0-or-later
#include "NumberText.h"

#include "Errors.h"

#ifndef QUIVELLA_FLOAT_FROM_CHARS
#error "QUIVELLA_FLOAT_FROM_CHARS (1 or 0) says whether std::from_chars reads doubles: see src/model/CMakeLists.txt"
#endif
#if !QUIVELLA_FLOAT_FROM_CHARS
#include "DecimalFromChars.h"
#endif

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

namespace {

constexpr std::size_t maxNumberLength = 256;

[[noreturn]] void reject(std::string_view text)
{
    std::string message;
    message.reserve(text.size() + 22);
    message += '"';
    message += text;
    message += "\" is an invalid float";
    throw EConvertError(message);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view text, std::string_view word)
{
    if (text.size() != word.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (lower(text[i]) != word[i])
            return false;
    }
    return true;
}

// The decimal exponent of the first significant digit of a plain number
// (see PlainNumber), saturated, since the exponent's text may have any
// length.
long long leadingExponent(std::string_view number)
{
    if (!number.empty() && number.front() == '-')
        number.remove_prefix(1);
    const std::size_t e = std::min(number.find('e'), number.size());
    std::string_view exponentDigits = number.substr(std::min(e + 1, number.size()));
    const bool exponentNegative = !exponentDigits.empty() && exponentDigits.front() == '-';
    if (!exponentDigits.empty() && (exponentDigits.front() == '+' || exponentDigits.front() == '-'))
        exponentDigits.remove_prefix(1);
    const std::string_view mantissa = number.substr(0, e);
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::string_view integerDigits = mantissa.substr(0, point);
    const std::string_view fractionDigits = mantissa.substr(std::min(point + 1, mantissa.size()));

    constexpr long long saturation = 1'000'000;
    long long exponent = 0;
    for (const char c : exponentDigits) {
        exponent = exponent * 10 + (c - '0');
        if (exponent > saturation) {
            exponent = saturation;
            break;
        }
    }
    if (exponentNegative)
        exponent = -exponent;

    const auto firstInteger = integerDigits.find_first_not_of('0');
    if (firstInteger != std::string_view::npos)
        return exponent + static_cast<long long>(integerDigits.size() - firstInteger) - 1;
    const auto firstFraction = fractionDigits.find_first_not_of('0');
    if (firstFraction == std::string_view::npos)
        return 0; // all zeros: never out of range
    return exponent - static_cast<long long>(firstFraction) - 1;
}

// The standard library's reading where it has one, else fast_float's, which
// reads every plain number to the same double with the same result.
std::from_chars_result readDouble(const char *first, const char *last, double &value)
{
#if QUIVELLA_FLOAT_FROM_CHARS
    return std::from_chars(first, last, value);
#else
    return DecimalFromChars(first, last, value);
#endif
}

} // namespace

char AsciiSeparator(char32_t symbol, char fallback)
{
    if (symbol < 0x80)
        return static_cast<char>(symbol);
    switch (symbol) {
    case U'\u00A0': // no-break space
    case U'\u2002': // en space
    case U'\u2003': // em space
    case U'\u2009': // thin space
    case U'\u202F': // narrow no-break space
        return ' ';
    case U'\u00B7': // middle dot
        return '.';
    case U'\u066B': // Arabic decimal separator
        return ',';
    case U'\u02D9': // dot above
    case U'\u066C': // Arabic thousands separator
    case U'\u2396': // decimal separator key symbol
        return '\'';
    case U'\u2014': // em dash
        return '-';
    default:
        return fallback;
    }
}

std::string PlainNumber(std::string_view text, const NumberFormat &format)
{
    const char decimal = format.decimalSeparator;
    const char grouping = format.thousandSeparator;

    if (grouping != decimal && text.find(grouping) != std::string_view::npos)
        reject(text);
    if (decimal != '.' && text.find('.') != std::string_view::npos)
        reject(text);

    std::string work(text);
    if (const auto point = work.find(decimal); point != std::string::npos)
        work[point] = '.';
    // Only the first separator is the decimal point; any later one stays an
    // ordinary character, which the grammar below rejects.

    std::size_t begin = 0;
    std::size_t end = work.size();
    while (begin < end && static_cast<unsigned char>(work[begin]) <= 32)
        ++begin;
    while (end > begin && static_cast<unsigned char>(work[end - 1]) <= 32)
        --end;
    const std::string_view body = std::string_view(work).substr(begin, end - begin);
    if (body.size() >= maxNumberLength)
        reject(text);

    std::size_t pos = 0;
    bool negative = false;
    if (pos < body.size() && (body[pos] == '+' || body[pos] == '-')) {
        negative = body[pos] == '-';
        ++pos;
    }
    const std::string_view rest = body.substr(pos);
    if (rest.empty())
        reject(text);
    if (equalsIgnoringCase(rest, "inf"))
        return negative ? "-inf" : "inf";
    // A NaN reads as the one quiet NaN, whatever its sign.
    if (equalsIgnoringCase(rest, "nan"))
        return "nan";

    std::string number;
    number.reserve(body.size() + 4);
    if (negative)
        number += '-';

    std::size_t i = 0;
    const std::size_t integerStart = i;
    while (i < rest.size() && isDigit(rest[i]))
        ++i;
    std::string_view integerDigits = rest.substr(integerStart, i - integerStart);
    std::string_view fractionDigits;
    if (i < rest.size() && rest[i] == '.') {
        ++i;
        const std::size_t fractionStart = i;
        while (i < rest.size() && isDigit(rest[i]))
            ++i;
        fractionDigits = rest.substr(fractionStart, i - fractionStart);
    }
    std::string_view exponentSign;
    std::string_view exponentDigits;
    if (i < rest.size() && (rest[i] == 'e' || rest[i] == 'E')) {
        ++i;
        if (i == rest.size())
            reject(text);
        if (rest[i] == '+' || rest[i] == '-') {
            exponentSign = rest.substr(i, 1);
            ++i;
        }
        const std::size_t exponentStart = i;
        while (i < rest.size() && isDigit(rest[i]))
            ++i;
        exponentDigits = rest.substr(exponentStart, i - exponentStart);
    }
    if (i != rest.size())
        reject(text);

    // Empty runs of digits read as zero. The conversion itself is locale-free
    // and correctly rounded: it only ever sees the normalised text.
    number += integerDigits.empty() ? std::string_view("0") : integerDigits;
    if (!fractionDigits.empty()) {
        number += '.';
        number += fractionDigits;
    }
    if (!exponentDigits.empty()) {
        number += 'e';
        number += exponentSign;
        number += exponentDigits;
    }

    return number;
}

double StrToFloat(std::string_view text, const NumberFormat &format)
{
    const std::string number = PlainNumber(text, format);
    double value = 0.0;
    const auto [last, error] = readDouble(number.data(), number.data() + number.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Out-of-range magnitudes are not an error for a number text: they
        // become infinity or zero of their sign, as the nearest double would.
        const double magnitude = leadingExponent(number) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        return number.front() == '-' ? -magnitude : magnitude;
    }
    if (error != std::errc{} || last != number.data() + number.size())
        reject(text);
    return value;
}
