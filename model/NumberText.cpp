// SPDX-License-Identifier: GPL-3.0-or-later
#include "NumberText.h"

#include "FloatingPoint.h"

#include <cstdlib>
#include <limits>
#include <locale.h>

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

// The C library's conversion is correctly rounded; it only ever sees the
// normalised text built below, in the "C" locale, whatever the process
// locale is.
double convertNormalised(const std::string &number)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    // Out-of-range magnitudes come back as infinity or as 0 or a subnormal,
    // which is exactly what a number text is meant to give.
    return strtod_l(number.c_str(), nullptr, cLocale);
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

double StrToFloat(std::string_view text, const NumberFormat &format)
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
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (equalsIgnoringCase(rest, "nan"))
        return std::numeric_limits<double>::quiet_NaN();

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

    // Empty runs of digits read as zero.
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
    return convertNormalised(number);
}
