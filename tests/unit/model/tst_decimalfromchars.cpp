// SPDX-License-Identifier: GPL-3.0-or-later
// DecimalFromChars stands in for std::from_chars where the standard library
// has no floating-point reading (the browser build). Each case says what the
// reading must give: the double to the bit, the error, the end, and the
// value left alone where that fails. Where the standard library has a
// reading of its own (libstdc++, MinGW's), each case is held against it as
// well, and DecimalFromChars must read every text, random ones too, as it
// does.

#include "DecimalFromChars.h"
#include "FormatResult.h"
#include "ModelTestSupport.h"
#include "NumberText.h"
#include "NumberTextRows.h"

#ifndef QUIVELLA_FLOAT_FROM_CHARS
#error "QUIVELLA_FLOAT_FROM_CHARS (1 or 0) says whether std::from_chars reads doubles: see src/model/CMakeLists.txt"
#endif
#if QUIVELLA_FLOAT_FROM_CHARS
#include "FromCharsComparison.h"
#endif

#include <QTest>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

/** Stands in the value that a failed reading must leave as it was. */
constexpr double Untouched = 271.828;

/** What reading a text must give. */
struct Reading
{
    std::errc error = std::errc{};
    std::ptrdiff_t end = 0;
    double value = Untouched;
};

Reading readAll(std::string_view text, double value) { return {std::errc{}, std::ssize(text), value}; }

Reading outOfRange(std::string_view text) { return {std::errc::result_out_of_range, std::ssize(text), Untouched}; }

/** A double, or where it is out of range the failure, read from all of @p text. */
Reading nearestOrOutOfRange(std::string_view text, double nearest)
{
    return std::isinf(nearest) || nearest == 0.0 ? outOfRange(text) : readAll(text, nearest);
}

/** The same bits; a NaN matches a NaN of the same sign, whatever its payload. */
bool sameReading(double actual, double expected)
{
    if (std::isnan(expected))
        return std::isnan(actual) && std::signbit(actual) == std::signbit(expected);
    return std::bit_cast<std::uint64_t>(actual) == std::bit_cast<std::uint64_t>(expected);
}

QByteArray quoted(std::string_view text)
{
    QByteArray shown = QByteArray(text.data(), static_cast<qsizetype>(text.size())).toPercentEncoding(" .+-()");
    if (shown.size() > 120)
        shown = shown.left(60) + "..." + shown.right(60);
    return '"' + shown + '"';
}

QByteArray describe(std::errc error, std::ptrdiff_t end, double value)
{
    return QByteArray("error ") + QByteArray::number(static_cast<int>(error)) + ", end " + QByteArray::number(end) +
           ", value " + QByteArray::number(value, 'g', 17) + " (bits " +
           QByteArray::number(std::bit_cast<std::uint64_t>(value), 16) + ')';
}

// Empty where @p read (std::from_chars or DecimalFromChars) reads @p text as
// @p expected says.
template<typename Read>
QByteArray unexpected(const char *reader, Read read, std::string_view text, const Reading &expected)
{
    double value = Untouched;
    const std::from_chars_result result = read(text.data(), text.data() + text.size(), value);
    const std::ptrdiff_t end = result.ptr - text.data();
    if (result.ec == expected.error && end == expected.end && sameReading(value, expected.value))
        return {};
    return quoted(text) + ": " + reader + " gives " + describe(result.ec, end, value) + ", expected " +
           describe(expected.error, expected.end, expected.value);
}

#define EXPECT_READING(text, expected)                                                                                 \
    do {                                                                                                               \
        const QByteArray unexpected_ = unexpected("DecimalFromChars", DecimalFromChars, text, expected);               \
        QVERIFY2(unexpected_.isEmpty(), unexpected_.constData());                                                      \
    } while (false)

#if QUIVELLA_FLOAT_FROM_CHARS
QByteArray describe(std::from_chars_result result, const char *first, double value)
{
    return describe(result.ec, result.ptr - first, value);
}

// Empty where DecimalFromChars reads @p text as std::from_chars does.
QByteArray difference(std::string_view text)
{
    const FromCharsComparison read = compareFromChars(text);
    if (read.same())
        return {};
    return quoted(text) + ": std::from_chars gives " + describe(read.standard, read.first, read.standardValue) +
           ", DecimalFromChars " + describe(read.decimal, read.first, read.decimalValue);
}

std::from_chars_result standardFromChars(const char *first, const char *last, double &value)
{
    return std::from_chars(first, last, value);
}

#define COMPARE_WITH_STD(text)                                                                                         \
    do {                                                                                                               \
        const QByteArray difference_ = difference(text);                                                               \
        QVERIFY2(difference_.isEmpty(), difference_.constData());                                                      \
    } while (false)
#else
// Without a reading of the standard library's there is nothing to compare
// with: the cases' own expectations are checked alone.
#define COMPARE_WITH_STD(text)                                                                                         \
    do {                                                                                                               \
    } while (false)
#endif

std::string view(const QByteArray &text) { return {text.constData(), static_cast<std::size_t>(text.size())}; }

/**
 * Every digit of @p significand × 2^@p exponent, as std::to_chars writes it
 * with chars_format::scientific ("d.ddde-XX"), trailing zeros dropped. The
 * points halfway between doubles have up to 767 significant digits, which no
 * standard library's to_chars gives everywhere (libc++ writes a long double
 * as a double), so they are worked out here, in base 10^9.
 */
std::string exactDecimal(std::uint64_t significand, int exponent)
{
    constexpr std::uint32_t base = 1'000'000'000;
    std::vector<std::uint32_t> limbs; // least significant first
    for (std::uint64_t rest = significand; rest != 0; rest /= base)
        limbs.push_back(static_cast<std::uint32_t>(rest % base));
    const auto multiply = [&limbs](std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (std::uint32_t &limb : limbs) {
            const std::uint64_t product = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(product % base);
            carry = product / base;
        }
        for (; carry != 0; carry /= base)
            limbs.push_back(static_cast<std::uint32_t>(carry % base));
    };
    // m × 2^-k is m × 5^k, its point k places to the left.
    int pointShift = 0;
    if (exponent >= 0) {
        for (int left = exponent; left > 0; left -= 29)
            multiply(std::uint32_t{1} << std::min(left, 29));
    } else {
        pointShift = -exponent;
        for (int left = pointShift; left > 0; left -= 13) {
            std::uint32_t power = 1;
            for (int i = 0; i < std::min(left, 13); ++i)
                power *= 5;
            multiply(power);
        }
    }
    std::string digits = limbs.empty() ? "0" : std::to_string(limbs.back());
    for (auto limb = limbs.rbegin() + (limbs.empty() ? 0 : 1); limb != limbs.rend(); ++limb) {
        const std::string part = std::to_string(*limb);
        digits += std::string(9 - part.size(), '0') + part;
    }
    const long long decimalExponent = static_cast<long long>(digits.size()) - 1 - pointShift;
    const std::size_t lastDigit = digits.find_last_not_of('0');
    digits.erase(lastDigit == std::string::npos ? 1 : lastDigit + 1);
    std::string text = digits.substr(0, 1);
    if (digits.size() > 1)
        text += '.' + digits.substr(1);
    const std::string exponentDigits = std::to_string(decimalExponent < 0 ? -decimalExponent : decimalExponent);
    return text + (decimalExponent < 0 ? "e-" : "e+") + std::string(exponentDigits.size() < 2 ? 1 : 0, '0') +
           exponentDigits;
}

/** The decimal exactly halfway between @p x, not negative, and the next larger double (2^1024 past the largest). */
std::string halfwayAbove(double x)
{
    const int lastBit = std::max(std::ilogb(x), DBL_MIN_EXP - 1) - (DBL_MANT_DIG - 1);
    // x is m × 2^lastBit, and the point halfway up (2m + 1) × 2^(lastBit - 1).
    const auto m = static_cast<std::uint64_t>(std::ldexp(x, -lastBit));
    return exactDecimal(2 * m + 1, lastBit - 1);
}

/** Of @p x, not negative, and the next larger double, the one with an even last bit, as ties round. */
double evenNeighbour(double x)
{
    return (std::bit_cast<std::uint64_t>(x) & 1) == 0 ? x : std::nextafter(x, std::numeric_limits<double>::infinity());
}

/** @p text with its mantissa's digits carried on with zeros to @p length digits and then a 1. */
std::string withFarDigit(const std::string &text, std::size_t length)
{
    const std::size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    if (mantissa.find('.') == std::string::npos)
        mantissa += '.';
    const std::size_t digits = mantissa.size() - (mantissa[0] == '-' ? 2 : 1);
    if (digits < length)
        mantissa += std::string(length - digits, '0') + '1';
    return mantissa + text.substr(e);
}

/** The first @p digits significant digits of @p text, the rest cut off. */
std::string cut(const std::string &text, std::size_t digits)
{
    const std::size_t e = text.find('e');
    const std::size_t keep = std::min(e, digits + 1 + (text[0] == '-' ? 1 : 0));
    return text.substr(0, keep) + text.substr(e);
}

} // namespace

Q_DECLARE_METATYPE(std::errc)

class TestDecimalFromChars : public QObject
{
    Q_OBJECT

private slots:
    void acceptedTexts_data();
    void acceptedTexts();
    void roundTripTexts_data();
    void roundTripTexts();
    void shortestTexts_data();
    void shortestTexts();
    void hardCases_data();
    void hardCases();
    void randomTexts();
};

void TestDecimalFromChars::acceptedTexts_data() { addAcceptedNumberTexts(); }

void TestDecimalFromChars::acceptedTexts()
{
    QFETCH(QByteArray, text);
    QFETCH(NumberFormat, format);
    QFETCH(double, expected);

    // What the model hands the reading reads to the row's number, or is out
    // of range where the model makes that infinity or zero.
    const std::string plain = PlainNumber(view(text), format);
    double value = Untouched;
    const auto [end, error] = DecimalFromChars(plain.data(), plain.data() + plain.size(), value);
    QCOMPARE(end - plain.data(), std::ssize(plain));
    if (error == std::errc::result_out_of_range) {
        QVERIFY2(std::isinf(expected) || expected == 0.0, plain.c_str());
        QVERIFY2(sameReading(value, Untouched), "a reading out of range changed the value");
    } else {
        QCOMPARE(static_cast<int>(error), 0);
        QVERIFY2(sameReading(value, expected), exactText(value, expected).constData());
    }
    // The same and the text as typed as the standard library reads them.
    COMPARE_WITH_STD(plain);
    COMPARE_WITH_STD(view(text));
}

void TestDecimalFromChars::roundTripTexts_data() { addRoundTripValues(); }

void TestDecimalFromChars::roundTripTexts()
{
    QFETCH(double, value);

    char buffer[400];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17).ptr;
    const std::string plain = PlainNumber(std::string(buffer, end), dotDecimal);
    EXPECT_READING(plain, readAll(plain, value));
    COMPARE_WITH_STD(plain);
    // The same digits in the other notations, which may be longer than a
    // text the model takes. 17 decimals hold 17 significant digits, which
    // read back, from 0.1 up.
    for (const auto format : {std::chars_format::scientific, std::chars_format::fixed}) {
        const auto other = std::to_chars(buffer, buffer + sizeof buffer, value, format, 17).ptr;
        const std::string_view text(buffer, static_cast<std::size_t>(other - buffer));
        if (format == std::chars_format::scientific || std::fabs(value) >= 0.1)
            EXPECT_READING(text, readAll(text, value));
        COMPARE_WITH_STD(text);
    }
}

void TestDecimalFromChars::shortestTexts_data() { addShortestTexts(); }

void TestDecimalFromChars::shortestTexts()
{
    QFETCH(double, value);
    QFETCH(char, separator);

    const std::string text = FormatShortest(value, separator);
    const std::string plain = PlainNumber(text, NumberFormat{separator, separator == ',' ? '.' : ','});
    EXPECT_READING(plain, readAll(plain, value));
    COMPARE_WITH_STD(plain);
}

void TestDecimalFromChars::hardCases_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<std::errc>("error");
    QTest::addColumn<qsizetype>("end");
    QTest::addColumn<double>("value");

    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const auto add = [](const char *name, const std::string &text, const Reading &reading) {
        QTest::newRow(name) << QByteArray::fromStdString(text) << reading.error << qsizetype{reading.end}
                            << reading.value;
    };
    // Read to the end, or to the end given.
    const auto row = [&add](const char *name, const std::string &text, double value, qsizetype end = -1) {
        add(name, text, {std::errc{}, end < 0 ? std::ssize(text) : end, value});
    };
    const auto range = [&add](const char *name, const std::string &text) { add(name, text, outOfRange(text)); };
    const auto invalid = [&add](const char *name, const std::string &text) {
        add(name, text, {std::errc::invalid_argument, 0, Untouched});
    };

    row("zero", "0", 0.0);
    row("-0", "-0", -0.0);
    row("zero with a huge exponent", "0.000e99999999999", 0.0);
    row("leading zeros", "0000000000000000000000000000000001.5", 1.5);
    row("fraction zeros", "0." + std::string(60, '0') + '1', 1e-61);
    row("1e23 lies between doubles", "1e23", 1e23);
    row("2^53 + 1 is a tie, to even below", "9007199254740993", 9007199254740992.0);
    row("2^53 + 3 is a tie, to even above", "9007199254740995", 9007199254740996.0);
    row("2^53 + 1 and a digit 200 places on", withFarDigit("9.007199254740993e15", 200), 9007199254740994.0);
    row("0.1 with 400 digits", "0." + std::string(399, '1'), 0.11111111111111111111);

    row("smallest subnormal", "4.9406564584124654e-324", DBL_TRUE_MIN);
    row("3e-324 rounds up to the smallest subnormal", "3e-324", DBL_TRUE_MIN);
    range("2e-324 rounds to zero", "2e-324");
    range("half the smallest subnormal is a tie, to zero", halfwayAbove(0.0));
    row("half the smallest subnormal and a digit far on", withFarDigit(halfwayAbove(0.0), 790), DBL_TRUE_MIN);
    row("half the smallest subnormal and a digit past 800", withFarDigit(halfwayAbove(0.0), 900), DBL_TRUE_MIN);
    range("half the smallest subnormal, cut", cut(halfwayAbove(0.0), 40));
    range("-1e-324 underflows", "-1e-324");
    row("subnormal 1e-320", "1e-320", 1e-320);
    row("tie between two subnormals", halfwayAbove(3 * DBL_TRUE_MIN), 4 * DBL_TRUE_MIN);
    row("tie between two subnormals and a digit past 800", withFarDigit(halfwayAbove(3 * DBL_TRUE_MIN), 1000),
        4 * DBL_TRUE_MIN);
    row("largest subnormal", "2.2250738585072009e-308", std::nextafter(DBL_MIN, 0.0));
    row("tie below the smallest normal, to even above", halfwayAbove(std::nextafter(DBL_MIN, 0.0)), DBL_MIN);
    row("smallest normal", "2.2250738585072014e-308", DBL_MIN);
    row("tie above the smallest normal", halfwayAbove(DBL_MIN), DBL_MIN);

    row("largest double", "1.7976931348623157e308", DBL_MAX);
    row("just below the tie above the largest double", "1.7976931348623158e308", DBL_MAX);
    range("tie above the largest double, to even is infinity", halfwayAbove(DBL_MAX));
    row("tie above the largest double, cut", cut(halfwayAbove(DBL_MAX), 300), DBL_MAX);
    range("tie above the largest double and a digit far on", withFarDigit(halfwayAbove(DBL_MAX), 700));
    range("-1.7976931348623159e308 overflows", "-1.7976931348623159e308");
    row("1e308", "1e308", 1e308);
    range("1e309 overflows", "1e309");
    range("digits carry 1000e306 past the range", "1000e306");
    row("leading zeros keep 0.001e311 in range", "0.001e311", 1e308);
    row("300 zeros and e-300", std::string("1").append(300, '0') + "e-300", 1.0);
    range("huge exponent", "1e99999999999");
    range("huge negative exponent", "1e-99999999999");
    range("exponent beyond 64 bits", "-5e+999999999999999999999999");

    row("inf", "inf", inf);
    row("-Infinity", "-Infinity", -inf);
    row("infinit reads inf", "infinit", inf, 3);
    row("nan", "nan", nan);
    row("-NaN keeps its sign", "-NaN", -nan);
    row("nan with characters", "nan(chars_09)", nan);
    row("nan with an open parenthesis", "nan(abc", nan, 3);
    row("nan with a blank in parentheses", "nan(a b)", nan, 3);
    invalid("in", "in");
    invalid("empty", "");
    invalid("lone minus", "-");
    invalid("plus sign", "+1");
    invalid("leading blank", " 1");
    invalid("lone point", ".");
    invalid("minus and point", "-.");
    invalid("point and exponent", ".e1");
    invalid("exponent only", "e1");
    row("1e stops before the e", "1e", 1.0, 1);
    row("1e+ stops before the e", "1e+", 1.0, 1);
    row("1e-x stops before the e", "1e-x", 1.0, 1);
    row("5.e3", "5.e3", 5000.0);
    row(".5", ".5", 0.5);
    row("hexadecimal stops after 0", "0x1p3", 0.0, 1);
    row("second point", "1.5.5", 1.5, 3);
}

void TestDecimalFromChars::hardCases()
{
    QFETCH(QByteArray, text);
    QFETCH(std::errc, error);
    QFETCH(qsizetype, end);
    QFETCH(double, value);

    const Reading expected{error, end, value};
#if QUIVELLA_FLOAT_FROM_CHARS
    // The row is what its name says ...
    const QByteArray standard = unexpected("std::from_chars", standardFromChars, view(text), expected);
    QVERIFY2(standard.isEmpty(), standard.constData());
#endif
    // ... DecimalFromChars reads it so ...
    EXPECT_READING(view(text), expected);
    // ... and the two readings agree on it to the bit.
    COMPARE_WITH_STD(view(text));
}

void TestDecimalFromChars::randomTexts()
{
    std::mt19937_64 random(20261207);
    const auto below = [&random](unsigned n) { return static_cast<unsigned>(random() % n); };
    const auto digits = [&](unsigned count) {
        std::string text;
        for (unsigned i = 0; i < count; ++i)
            text += static_cast<char>('0' + below(10));
        return text;
    };
    const auto anyDouble = [&random] {
        double x = 0.0;
        do {
            x = std::bit_cast<double>(random());
        } while (!std::isfinite(x));
        return x;
    };

    constexpr int count = 200'000;
    for (int i = 0; i < count; ++i) {
        std::string text;
        // What the text reads as, where its making tells.
        std::optional<Reading> expected;
        switch (i % 4) {
        case 0: {
            // A double of any magnitude, subnormals more often than by chance,
            // to 15 to 20 digits; from 17 on it reads back.
            double x = anyDouble();
            if (below(8) == 0)
                x = std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) & 0x800F'FFFF'FFFF'FFFF);
            char buffer[64];
            const int precision = 14 + static_cast<int>(below(6));
            text.assign(buffer,
                        std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific, precision).ptr);
            if (precision + 1 >= 17)
                expected = readAll(text, x);
            break;
        }
        case 1: {
            // Halfway between neighbours: exact (to the even one), cut short
            // (below the tie; from 17 digits on still above the point halfway
            // down, so to the lower one), or with a digit far on (to the upper
            // one).
            const double x = std::fabs(anyDouble());
            const std::string tie = halfwayAbove(x);
            text = tie;
            std::optional<double> nearest = evenNeighbour(x);
            if (below(3) == 0) {
                const std::size_t kept = 16 + below(40);
                text = cut(tie, kept);
                if (text != tie)
                    nearest = kept >= 17 ? std::optional(x) : std::nullopt;
            } else if (below(2) == 0) {
                text = withFarDigit(tie, 780 + below(100));
                if (text != tie)
                    nearest = std::nextafter(x, std::numeric_limits<double>::infinity());
            }
            if (nearest)
                expected = nearestOrOutOfRange(text, *nearest);
            break;
        }
        default:
            // What the model hands the reading: a sign, digits, a fraction and
            // an exponent of any size the 255 characters of a text allow.
            if (below(2) == 0)
                text += '-';
            text += below(4) == 0 ? std::string(below(30), '0') : std::string();
            text += digits(1 + below(25));
            if (below(2) == 0)
                text += '.' + digits(1 + below(25));
            if (below(2) == 0)
                text += (below(2) == 0 ? "e" : "e-") + std::to_string(below(below(10) == 0 ? 100'000 : 700));
            break;
        }
        if (expected) {
            const QByteArray found = unexpected("DecimalFromChars", DecimalFromChars, text, *expected);
            if (!found.isEmpty())
                QFAIL(("text " + QByteArray::number(i) + ' ' + found).constData());
        }
#if QUIVELLA_FLOAT_FROM_CHARS
        const QByteArray found = difference(text);
        if (!found.isEmpty())
            QFAIL(("text " + QByteArray::number(i) + ' ' + found).constData());
#endif
    }
}

QTEST_GUILESS_MAIN(TestDecimalFromChars)
#include "tst_decimalfromchars.moc"
