// SPDX-License-Identifier: GPL-3.0-or-later
// DecimalFromChars stands in for std::from_chars where the standard library
// has no floating-point reading; here it is held against libstdc++'s, which
// the desktop build uses: the same double to the bit, the same error, the
// same end, and the value left alone where that fails.

#include "FormatResult.h"
#include "FromCharsComparison.h"
#include "ModelTestSupport.h"
#include "NumberText.h"
#include "NumberTextRows.h"

#include <QTest>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

// Midpoints between neighbouring doubles are made exactly in long double.
static_assert(std::numeric_limits<long double>::digits >= 64, "the tests need a long double wider than double");

namespace {

QByteArray quoted(std::string_view text)
{
    QByteArray shown = QByteArray(text.data(), static_cast<qsizetype>(text.size())).toPercentEncoding(" .+-()");
    if (shown.size() > 120)
        shown = shown.left(60) + "..." + shown.right(60);
    return '"' + shown + '"';
}

QByteArray describe(std::from_chars_result result, const char *first, double value)
{
    return QByteArray("error ") + QByteArray::number(static_cast<int>(result.ec)) + ", end " +
           QByteArray::number(result.ptr - first) + ", value " + QByteArray::number(value, 'g', 17) + " (bits " +
           QByteArray::number(std::bit_cast<std::uint64_t>(value), 16) + ')';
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

#define COMPARE_WITH_STD(text)                                                                                         \
    do {                                                                                                               \
        const QByteArray difference_ = difference(text);                                                               \
        QVERIFY2(difference_.isEmpty(), difference_.constData());                                                      \
    } while (false)

std::string view(const QByteArray &text) { return {text.constData(), static_cast<std::size_t>(text.size())}; }

// Every digit of @p x, which a long double holds exactly: at most 800
// significant ones, trailing zeros dropped.
std::string exactDecimal(long double x)
{
    char buffer[900];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific, 800).ptr;
    std::string text(buffer, end);
    const std::size_t e = text.find('e');
    std::size_t lastDigit = text.find_last_not_of('0', e - 1);
    if (text[lastDigit] == '.')
        --lastDigit;
    return text.erase(lastDigit + 1, e - lastDigit - 1);
}

/** The decimal exactly halfway between @p x, not negative, and the next larger double (2^1024 past the largest). */
std::string halfwayAbove(double x)
{
    const int lastBit = std::max(std::ilogb(x), DBL_MIN_EXP - 1) - (DBL_MANT_DIG - 1);
    return exactDecimal(static_cast<long double>(x) + std::ldexp(1.0L, lastBit - 1));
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

    // What the model hands the reading, and the text as typed.
    COMPARE_WITH_STD(PlainNumber(view(text), format));
    COMPARE_WITH_STD(view(text));
}

void TestDecimalFromChars::roundTripTexts_data() { addRoundTripValues(); }

void TestDecimalFromChars::roundTripTexts()
{
    QFETCH(double, value);

    char buffer[400];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17).ptr;
    COMPARE_WITH_STD(PlainNumber(std::string(buffer, end), dotDecimal));
    // The same digits in the other notations, which may be longer than a
    // text the model takes.
    for (const auto format : {std::chars_format::scientific, std::chars_format::fixed}) {
        const auto other = std::to_chars(buffer, buffer + sizeof buffer, value, format, 17).ptr;
        COMPARE_WITH_STD(std::string_view(buffer, static_cast<std::size_t>(other - buffer)));
    }
}

void TestDecimalFromChars::shortestTexts_data() { addShortestTexts(); }

void TestDecimalFromChars::shortestTexts()
{
    QFETCH(double, value);
    QFETCH(char, separator);

    const std::string text = FormatShortest(value, separator);
    COMPARE_WITH_STD(PlainNumber(text, NumberFormat{separator, separator == ',' ? '.' : ','}));
}

void TestDecimalFromChars::hardCases_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("error");

    const auto row = [](const char *name, const std::string &text, std::errc error = std::errc{}) {
        QTest::newRow(name) << QByteArray::fromStdString(text) << static_cast<int>(error);
    };
    constexpr auto range = std::errc::result_out_of_range;
    constexpr auto invalid = std::errc::invalid_argument;

    row("zero", "0");
    row("-0", "-0");
    row("zero with a huge exponent", "0.000e99999999999");
    row("leading zeros", "0000000000000000000000000000000001.5");
    row("fraction zeros", "0.0000000000000000000000000000000000000000000000000000000000001");
    row("1e23 lies between doubles", "1e23");
    row("2^53 + 1 is a tie, to even below", "9007199254740993");
    row("2^53 + 3 is a tie, to even above", "9007199254740995");
    row("2^53 + 1 and a digit 200 places on", withFarDigit("9.007199254740993e15", 200));
    row("0.1 with 400 digits", "0." + std::string(399, '1'));

    row("smallest subnormal", "4.9406564584124654e-324");
    row("3e-324 rounds up to the smallest subnormal", "3e-324");
    row("2e-324 rounds to zero", "2e-324", range);
    row("half the smallest subnormal is a tie, to zero", halfwayAbove(0.0), range);
    row("half the smallest subnormal and a digit far on", withFarDigit(halfwayAbove(0.0), 790));
    row("half the smallest subnormal and a digit past 800", withFarDigit(halfwayAbove(0.0), 900));
    row("half the smallest subnormal, cut", cut(halfwayAbove(0.0), 40), range);
    row("-1e-324 underflows", "-1e-324", range);
    row("subnormal 1e-320", "1e-320");
    row("tie between two subnormals", halfwayAbove(3 * DBL_TRUE_MIN));
    row("tie between two subnormals and a digit past 800", withFarDigit(halfwayAbove(3 * DBL_TRUE_MIN), 1000));
    row("largest subnormal", "2.2250738585072009e-308");
    row("tie below the smallest normal, to even above", halfwayAbove(std::nextafter(DBL_MIN, 0.0)));
    row("smallest normal", "2.2250738585072014e-308");
    row("tie above the smallest normal", halfwayAbove(DBL_MIN));

    row("largest double", "1.7976931348623157e308");
    row("just below the tie above the largest double", "1.7976931348623158e308");
    row("tie above the largest double, to even is infinity", halfwayAbove(DBL_MAX), range);
    row("tie above the largest double, cut", cut(halfwayAbove(DBL_MAX), 300));
    row("tie above the largest double and a digit far on", withFarDigit(halfwayAbove(DBL_MAX), 700), range);
    row("-1.7976931348623159e308 overflows", "-1.7976931348623159e308", range);
    row("1e308", "1e308");
    row("1e309 overflows", "1e309", range);
    row("digits carry 1000e306 past the range", "1000e306", range);
    row("leading zeros keep 0.001e311 in range", "0.001e311");
    row("300 zeros and e-300", "1" + std::string(300, '0') + "e-300");
    row("huge exponent", "1e99999999999", range);
    row("huge negative exponent", "1e-99999999999", range);
    row("exponent beyond 64 bits", "-5e+999999999999999999999999", range);

    row("inf", "inf");
    row("-Infinity", "-Infinity");
    row("infinit reads inf", "infinit");
    row("nan", "nan");
    row("-NaN keeps its sign", "-NaN");
    row("nan with characters", "nan(chars_09)");
    row("nan with an open parenthesis", "nan(abc");
    row("nan with a blank in parentheses", "nan(a b)");
    row("in", "in", invalid);
    row("empty", "", invalid);
    row("lone minus", "-", invalid);
    row("plus sign", "+1", invalid);
    row("leading blank", " 1", invalid);
    row("lone point", ".", invalid);
    row("minus and point", "-.", invalid);
    row("point and exponent", ".e1", invalid);
    row("exponent only", "e1", invalid);
    row("1e stops before the e", "1e");
    row("1e+ stops before the e", "1e+");
    row("1e-x stops before the e", "1e-x");
    row("5.e3", "5.e3");
    row(".5", ".5");
    row("hexadecimal stops after 0", "0x1p3");
    row("second point", "1.5.5");
}

void TestDecimalFromChars::hardCases()
{
    QFETCH(QByteArray, text);
    QFETCH(int, error);

    // The row is what its name says ...
    double value = 0.0;
    QCOMPARE(static_cast<int>(std::from_chars(text.constData(), text.constData() + text.size(), value).ec), error);
    // ... and the two readings agree on it.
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
        switch (i % 4) {
        case 0: {
            // A double of any magnitude, subnormals more often than by chance,
            // to 15 to 20 digits.
            double x = anyDouble();
            if (below(8) == 0)
                x = std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) & 0x800F'FFFF'FFFF'FFFF);
            char buffer[64];
            const int precision = 14 + static_cast<int>(below(6));
            text.assign(buffer,
                        std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific, precision).ptr);
            break;
        }
        case 1: {
            // Halfway between neighbours: exact, cut short, or with a digit far on.
            const double x = std::fabs(anyDouble());
            text = halfwayAbove(x);
            if (below(3) == 0)
                text = cut(text, 16 + below(40));
            else if (below(2) == 0)
                text = withFarDigit(text, 780 + below(100));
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
        const QByteArray found = difference(text);
        if (!found.isEmpty())
            QFAIL(("text " + QByteArray::number(i) + ' ' + found).constData());
    }
}

QTEST_GUILESS_MAIN(TestDecimalFromChars)
#include "tst_decimalfromchars.moc"
