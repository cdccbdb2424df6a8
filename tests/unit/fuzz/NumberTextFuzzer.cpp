// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for reading number texts and writing result texts.
//
// Every input is used in several ways, each with both separator pairs
// ('.' decimal with ',' grouping, and ',' decimal with '.' grouping):
//  - the bytes after the first are a number text: reading it may only fail
//    with EConvertError, and it reads the same with either pair once its
//    points are written as commas; DecimalFromChars, the model's reading
//    with fast_float for libraries without a floating-point
//    std::from_chars, reads the bytes and the plain number made of them as
//    std::from_chars does;
//  - their first eight bytes are a double: written with 17 significant
//    digits in the syntax the reader accepts (the first byte picks blanks,
//    signs, letter case and notation), it reads back bit for bit;
//  - that double, doubles built from the same bytes near the range the
//    program shows and near rounding ties, and the value the text read as
//    go through FormatResult: the text reads back, with the same separators,
//    to the double nearest the decimal it shows, and that decimal is the
//    value rounded to three decimals.
// A broken property aborts with a description; libFuzzer saves the input.

#include "Errors.h"
#include "FormatResult.h"
#include "FromCharsComparison.h"
#include "NumberText.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

namespace {

constexpr NumberFormat PointFormat{'.', ','};
constexpr NumberFormat CommaFormat{',', '.'};
constexpr int ShownDecimals = 3;

// Decorations of the 17-digit text, picked by the bits of the first byte.
enum Variant : unsigned {
    UpperCase = 1U << 1,        // E, INF, NAN
    PlusSign = 1U << 2,         // + before a value without -
    Blanks = 1U << 3,           // blanks and control characters at both ends
    NoLeadingZero = 1U << 4,    // .5 for 0.5
    ExponentNotation = 1U << 5, // %.16e instead of %.17g
};

std::string printable(std::string_view text)
{
    std::string result;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u >= 127 || c == '"' || c == '\\') {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", u);
            result += escape;
        } else {
            result += c;
        }
    }
    return result;
}

[[noreturn]] void fail(const char *what, std::string_view text, double value, const NumberFormat &format)
{
    std::fprintf(stderr,
                 "\nPROPERTY BROKEN: %s\n  separators: decimal '%c', grouping '%c'\n  text: \"%s\"\n"
                 "  value: %a (%.17g)\n",
                 what, format.decimalSeparator, format.thousandSeparator, printable(text).c_str(), value, value);
    std::abort();
}

[[noreturn]] void failUnexpected(const char *where, std::string_view text, double value, const NumberFormat &format)
{
    std::string what = std::string("unexpected exception in ") + where;
    try {
        throw;
    } catch (const std::exception &e) {
        what += ": ";
        what += e.what();
    } catch (...) {
        what += ": not a std::exception";
    }
    fail(what.c_str(), text, value, format);
}

bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

bool sameReading(double a, double b) { return (std::isnan(a) && std::isnan(b)) || sameBits(a, b); }

// Distance from |x| to the next double away from zero.
long double ulp(double x)
{
    const double a = std::fabs(x);
    return static_cast<long double>(std::nextafter(a, std::numeric_limits<double>::infinity())) -
           static_cast<long double>(a);
}

void replaceAll(std::string &text, char from, char to)
{
    for (char &c : text) {
        if (c == from)
            c = to;
    }
}

void checkDecimalFromChars(std::string_view text)
{
    const FromCharsComparison read = compareFromChars(text);
    if (read.same())
        return;
    char what[200];
    std::snprintf(what, sizeof what,
                  "DecimalFromChars reads a text otherwise than std::from_chars (error %d, end %td, value %a) "
                  "does (error %d, end %td, value %a)",
                  static_cast<int>(read.decimal.ec), read.decimal.ptr - read.first, read.decimalValue,
                  static_cast<int>(read.standard.ec), read.standard.ptr - read.first, read.standardValue);
    fail(what, text, read.decimalValue, PointFormat);
}

// The plain number StrToFloat would convert, where the text has one.
void checkPlainNumber(std::string_view text, const NumberFormat &format)
{
    std::string plain;
    try {
        plain = PlainNumber(text, format);
    } catch (const EConvertError &) {
        return;
    } catch (...) {
        failUnexpected("PlainNumber", text, 0.0, format);
    }
    checkDecimalFromChars(plain);
}

// Reading must either succeed or fail with the conversion error. Returns
// whether it succeeded.
bool tryRead(std::string_view text, const NumberFormat &format, double &value)
{
    try {
        value = StrToFloat(text, format);
        return true;
    } catch (const EConvertError &) {
        return false;
    } catch (const EMathError &) {
        return false;
    } catch (...) {
        failUnexpected("StrToFloat", text, 0.0, format);
    }
}

void checkArbitraryText(std::string_view text)
{
    double withPoint = 0.0;
    const bool pointOk = tryRead(text, PointFormat, withPoint);
    double withComma = 0.0;
    const bool commaOk = tryRead(text, CommaFormat, withComma);

    // A text without commas means the same to the comma pair once its
    // points are commas: the pairs differ only in which character is which.
    if (text.find(',') == std::string_view::npos) {
        std::string swapped(text);
        replaceAll(swapped, '.', ',');
        double swappedValue = 0.0;
        const bool swappedOk = tryRead(swapped, CommaFormat, swappedValue);
        if (swappedOk != pointOk || (pointOk && !sameReading(swappedValue, withPoint)))
            fail("a text and its comma twin read differently", text, withPoint, PointFormat);
    }
    (void)commaOk;
    (void)withComma;

    checkDecimalFromChars(text);
    checkPlainNumber(text, PointFormat);
    checkPlainNumber(text, CommaFormat);
}

std::string seventeenDigits(double value, const NumberFormat &format, unsigned variant)
{
    char buffer[64];
    const auto notation = (variant & ExponentNotation) ? std::chars_format::scientific : std::chars_format::general;
    const int precision = (variant & ExponentNotation) ? 16 : 17;
    const auto printed = std::to_chars(buffer, buffer + sizeof buffer, value, notation, precision);
    std::string text(buffer, printed.ptr);
    replaceAll(text, '.', format.decimalSeparator);

    if (variant & NoLeadingZero) {
        const std::size_t digit = (!text.empty() && text[0] == '-') ? 1 : 0;
        if (text.size() > digit + 1 && text[digit] == '0' && text[digit + 1] == format.decimalSeparator)
            text.erase(digit, 1);
    }
    if (variant & UpperCase) {
        for (char &c : text) {
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        }
    }
    if ((variant & PlusSign) && (text.empty() || text[0] != '-'))
        text.insert(0, 1, '+');
    if (variant & Blanks)
        text = std::string(" \t\x01", 3) + text + std::string("\n\r \x00", 4);
    return text;
}

void checkRoundTrip(double value, const NumberFormat &format, unsigned variant)
{
    const std::string text = seventeenDigits(value, format, variant);
    double read = 0.0;
    try {
        read = StrToFloat(text, format);
    } catch (const Exception &) {
        fail("a 17-digit text is rejected", text, value, format);
    } catch (...) {
        failUnexpected("StrToFloat", text, value, format);
    }
    if (std::isnan(value) ? !std::isnan(read) : !sameBits(read, value))
        fail("a 17-digit text does not read back bit for bit", text, value, format);
    checkPlainNumber(text, format);
}

// Whether FormatResult can round @p value: a finite value whose scaled
// value rounds to an integer inside the signed 64-bit range.
bool roundable(double value)
{
    if (!std::isfinite(value))
        return false;
    const double scaled = value * 1000.0;
    const double rounded = std::nearbyint(scaled);
    constexpr double limit = 9223372036854775808.0;
    return std::isfinite(scaled) && rounded >= -limit && rounded < limit;
}

int exponentOfText(const std::string &text)
{
    const std::size_t e = text.find('E');
    int exponent = 0;
    std::from_chars(text.data() + e + 1, text.data() + text.size(), exponent);
    return exponent;
}

void checkFormatResult(double value, const NumberFormat &format)
{
    std::string text;
    try {
        text = FormatResult(value, ShownDecimals, format.decimalSeparator);
    } catch (const EMathError &) {
        if (roundable(value))
            fail("FormatResult refuses a value it can round", {}, value, format);
        return;
    } catch (...) {
        failUnexpected("FormatResult", {}, value, format);
    }
    if (!roundable(value))
        fail("FormatResult writes a value it cannot round", text, value, format);

    double read = 0.0;
    try {
        read = StrToFloat(text, format);
    } catch (const Exception &) {
        fail("a FormatResult text is rejected", text, value, format);
    } catch (...) {
        failUnexpected("StrToFloat", text, value, format);
    }

    // An independent, correctly rounded reading of the same decimal.
    std::string plain = text;
    replaceAll(plain, format.decimalSeparator, '.');
    double shown = 0.0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), shown);
    if (error != std::errc() || end != plain.data() + plain.size())
        fail("a FormatResult text is no plain decimal", text, value, format);
    if (!sameBits(read, shown))
        fail("a FormatResult text reads back to another double than the one nearest its decimal", text, value, format);

    if (value == 0.0) {
        if (text != "0")
            fail("zero is not written as 0", text, value, format);
        return;
    }

    const long double distance = std::fabs(static_cast<long double>(shown) - static_cast<long double>(value));
    // Rounding of value × 1000, of n / 1000 and of the reading each add at
    // most a unit in the last place of their own result.
    const long double slack = ulp(value) + ulp(shown);
    const bool exponentText = text.find("E-") != std::string::npos || text.find("E+") != std::string::npos;
    if (exponentText) {
        // Only a value that rounds to zero at three decimals is written
        // with three significant digits and a negative exponent.
        if (std::fabs(static_cast<long double>(value)) > 0.0005L * (1.0L + 4.0L * DBL_EPSILON))
            fail("an exponent text for a value that does not round to zero", text, value, format);
        if (text.find("E-") == std::string::npos)
            fail("an exponent text with a positive exponent", text, value, format);
        const long double halfLastDigit = 0.5L * std::pow(10.0L, exponentOfText(text) - 2);
        if (distance > halfLastDigit + slack)
            fail("an exponent text that is not the value to three significant digits", text, value, format);
        return;
    }

    if (text.find('E') == std::string::npos) {
        const std::size_t separator = text.find(format.decimalSeparator);
        if (separator != std::string::npos && text.size() - separator - 1 > ShownDecimals)
            fail("a plain text with more than three decimals", text, value, format);
    }
    if (std::fabs(shown) < 0.001)
        fail("a general text for a value that rounds to zero", text, value, format);
    // The general format keeps 15 significant digits, which cuts the
    // decimals of magnitudes from 10^12 on; one decade of margin covers a
    // logarithm that lands just beside a power of ten.
    const long double magnitude = std::floor(std::log10(std::fabs(static_cast<long double>(shown))));
    const long double halfFifteenthDigit = 0.5L * std::pow(10.0L, magnitude - 13.0L);
    if (distance > 0.0005L * (1.0L + 4.0L * DBL_EPSILON) + halfFifteenthDigit + slack)
        fail("a general text that is not the value to three decimals", text, value, format);
}

// Everything else FormatResult and the two formats may do with any digits:
// succeed or raise a floating-point error.
void checkFormatsDoNotCrash(double value, int digits, const NumberFormat &format)
{
    try {
        (void)FormatResult(value, digits, format.decimalSeparator);
    } catch (const EMathError &) {
    } catch (...) {
        failUnexpected("FormatResult", {}, value, format);
    }
    try {
        (void)FormatGeneral(value, format.decimalSeparator);
        (void)FormatExponent(value, digits, format.decimalSeparator);
    } catch (...) {
        failUnexpected("FormatGeneral or FormatExponent", {}, value, format);
    }
}

double withExponent(double value, int binaryExponent)
{
    auto bits = std::bit_cast<std::uint64_t>(value);
    bits &= ~(std::uint64_t{0x7FF} << 52);
    bits |= static_cast<std::uint64_t>(1023 + binaryExponent) << 52;
    return std::bit_cast<double>(bits);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const unsigned variant = data[0];
    const std::string_view text(reinterpret_cast<const char *>(data + 1), size - 1);

    std::uint8_t raw[8] = {};
    std::memcpy(raw, data + 1, std::min<std::size_t>(sizeof raw, size - 1));
    const double bits = std::bit_cast<double>(raw);
    // Magnitudes from about 10^-6 to 10^16: the range where results are shown
    // in plain notation, the exponent texts and the 64-bit limit meet.
    const double moderate = withExponent(bits, static_cast<int>(raw[7] % 76) - 21);
    std::int32_t k = 0;
    std::memcpy(&k, raw, sizeof k);
    const double nearTie = (static_cast<double>(k) + 0.5) / 1000.0;
    const int digits = static_cast<int>(variant % 24) - 4;

    checkArbitraryText(text);
    for (const NumberFormat &format : {PointFormat, CommaFormat}) {
        checkRoundTrip(bits, format, variant);
        checkRoundTrip(moderate, format, variant);
        checkFormatResult(bits, format);
        checkFormatResult(moderate, format);
        checkFormatResult(nearTie, format);
        double read = 0.0;
        if (tryRead(text, format, read))
            checkFormatResult(read, format);
        checkFormatsDoNotCrash(moderate, digits, format);
        checkFormatsDoNotCrash(bits, digits, format);
    }
    return 0;
}
