// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModelTestSupport.h"
#include "NumberText.h"

#include <QTest>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

// Tests how StrToFloat reads typed numbers and how AsciiSeparator reduces a Unicode separator to
// one char. Each test is a pair of slots: the one ending in _data fills a table, and its partner
// then runs once per row. Accepted texts must give the expected double, rejected ones must throw
// EConvertError, and printed doubles must read back unchanged with a decimal point and with a
// decimal comma. The metatype declaration lets a NumberFormat be stored as a column of these
// tables.
Q_DECLARE_METATYPE(NumberFormat)

namespace {

// The decimal symbol comes first, the grouping symbol second. The grouping symbol is there to be
// refused: no accepted row contains it.
const NumberFormat dotDecimal{'.', ','};
const NumberFormat commaDecimal{',', '.'};

constexpr double inf = std::numeric_limits<double>::infinity();

// Passes the length explicitly, so a text that starts with NUL arrives whole instead of ending at
// once. The view owns nothing and must not outlive the byte array.
std::string_view view(const QByteArray &text) { return {text.constData(), static_cast<std::size_t>(text.size())}; }

// A valid number of exactly `length` characters: 1.5 behind leading zeros.
QByteArray paddedNumber(qsizetype length, char decimal) { return QByteArray(length - 3, '0') + '1' + decimal + '5'; }

} // namespace

class TestNumberText : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the slots by name, so a test and its _data slot must be renamed together;
    // otherwise QFETCH finds no data.
    void accepted_data();
    void accepted();
    void rejected_data();
    void rejected();
    void roundTrip_data();
    void roundTrip();
    void asciiSeparator_data();
    void asciiSeparator();
};

void TestNumberText::accepted_data()
{
    // Rows stream their values in this column order and in exactly these types, and QFETCH repeats
    // both name and type, so a change here has to be made in all three places.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<NumberFormat>("format");
    QTest::addColumn<double>("expected");

    QTest::newRow("dot: 2.5") << QByteArray("2.5") << dotDecimal << 2.5;
    QTest::newRow("dot: blank on each side") << QByteArray(" 2.5 ") << dotDecimal << 2.5;
    QTest::newRow("dot: 0.1 is the nearest double") << QByteArray("0.1") << dotDecimal << 0.1;
    QTest::newRow("dot: 1e3") << QByteArray("1e3") << dotDecimal << 1000.0;
    QTest::newRow("dot: 1E-3") << QByteArray("1E-3") << dotDecimal << 0.001;
    QTest::newRow("dot: 2.5e+2") << QByteArray("2.5e+2") << dotDecimal << 250.0;
    QTest::newRow("dot: +4") << QByteArray("+4") << dotDecimal << 4.0;
    QTest::newRow("dot: -4") << QByteArray("-4") << dotDecimal << -4.0;
    // The == operator treats -0.0 and 0.0 as equal, so this row relies on COMPARE_EXACT to tell
    // them apart.
    QTest::newRow("dot: -0 keeps its sign") << QByteArray("-0") << dotDecimal << -0.0;
    QTest::newRow("dot: 1 and a point") << QByteArray("1.") << dotDecimal << 1.0;
    QTest::newRow("dot: .5") << QByteArray(".5") << dotDecimal << 0.5;
    QTest::newRow("dot: -.5") << QByteArray("-.5") << dotDecimal << -0.5;
    // Digits may be missing on either side of the decimal symbol, or on both; what is missing
    // counts as 0. By the same rule "e5" is 0 times 10^5.
    QTest::newRow("dot: lone point is 0") << QByteArray(".") << dotDecimal << 0.0;
    QTest::newRow("dot: e5 is 0") << QByteArray("e5") << dotDecimal << 0.0;
    // After a signed exponent letter the digits may be missing and the exponent is then 0. Without
    // the sign, "1e" is rejected.
    QTest::newRow("dot: 1e+ is 1") << QByteArray("1e+") << dotDecimal << 1.0;
    QTest::newRow("dot: 1e- is 1") << QByteArray("1e-") << dotDecimal << 1.0;
    QTest::newRow("dot: tabs and line feed at the ends") << QByteArray("\t\t1.5\r\n") << dotDecimal << 1.5;
    // The 7 is added separately because a hexadecimal escape takes in every hex digit after it, so
    // "\x1f7" would be one escape and not two characters.
    QTest::newRow("dot: control characters at the ends") << QByteArray("\x01\x1f") + '7' + '\x10' << dotDecimal << 7.0;
    // Built from a count and a character, since a QByteArray made from a plain literal would stop
    // at the NUL and be empty.
    QTest::newRow("dot: NUL at the start") << QByteArray(1, '\0') + "1.5" << dotDecimal << 1.5;
    QTest::newRow("dot: inf") << QByteArray("inf") << dotDecimal << inf;
    QTest::newRow("dot: INF") << QByteArray("INF") << dotDecimal << inf;
    QTest::newRow("dot: -Inf") << QByteArray("-Inf") << dotDecimal << -inf;
    QTest::newRow("dot: +iNf with blanks") << QByteArray(" +iNf ") << dotDecimal << inf;
    QTest::newRow("dot: nan") << QByteArray("nan") << dotDecimal << std::numeric_limits<double>::quiet_NaN();
    // The sign of a NaN is not checked; accepted() only asks whether the result is a NaN.
    QTest::newRow("dot: -NaN") << QByteArray("-NaN") << dotDecimal << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("dot: 1e400 is inf") << QByteArray("1e400") << dotDecimal << inf;
    QTest::newRow("dot: -1e400 is -inf") << QByteArray("-1e400") << dotDecimal << -inf;
    QTest::newRow("dot: 1e-400 is 0") << QByteArray("1e-400") << dotDecimal << 0.0;
    QTest::newRow("dot: -1e-400 is -0") << QByteArray("-1e-400") << dotDecimal << -0.0;
    // The range applies to the whole value, not to the exponent as written: 1000e306 is 1e309,
    // above the largest double of about 1.8e308, although 306 alone would fit. The next row is the
    // reverse: 311 alone is too large, yet 0.001e311 is 1e308 and fits.
    QTest::newRow("dot: digits carry 1000e306 past the range") << QByteArray("1000e306") << dotDecimal << inf;
    QTest::newRow("dot: leading zeros keep 0.001e311 in range") << QByteArray("0.001e311") << dotDecimal << 1e308;
    // The value is 1e-324, less than half the smallest subnormal of about 4.94e-324, so it rounds
    // to 0.
    QTest::newRow("dot: fraction zeros take 0.0001e-320 below the range")
        << QByteArray("0.0001e-320") << dotDecimal << 0.0;
    // An exponent with more digits than an integer can hold must still end in infinity, or in a
    // signed zero when negative, and not wrap round to some ordinary value.
    QTest::newRow("dot: exponent beyond any integer") << QByteArray("1e999999999999999999999999") << dotDecimal << inf;
    QTest::newRow("dot: negative exponent beyond any integer")
        << QByteArray("-5e-999999999999999999999999") << dotDecimal << -0.0;
    QTest::newRow("dot: 2.5e-320 is subnormal") << QByteArray("2.5e-320") << dotDecimal << 2.5e-320;
    QTest::newRow("dot: 4.9e-324 is the smallest subnormal") << QByteArray("4.9e-324") << dotDecimal << DBL_TRUE_MIN;
    QTest::newRow("dot: 30 digits round to nearest")
        << QByteArray("123456789012345678901234567890") << dotDecimal << 1.2345678901234568e29;
    // The longest number accepted: 252 zeros followed by the three characters of 1.5.
    QTest::newRow("dot: 255 characters") << paddedNumber(255, '.') << dotDecimal << 1.5;
    // Blanks at the ends do not count towards the limit, so these 259 characters still pass.
    QTest::newRow("dot: 255 characters and blanks around")
        << QByteArray("  ") + paddedNumber(255, '.') + "\t " << dotDecimal << 1.5;

    QTest::newRow("comma: 1,5") << QByteArray("1,5") << commaDecimal << 1.5;
    QTest::newRow("comma: blank on each side") << QByteArray(" 2,5 ") << commaDecimal << 2.5;
    QTest::newRow("comma: ,5") << QByteArray(",5") << commaDecimal << 0.5;
    QTest::newRow("comma: 1 and a comma") << QByteArray("1,") << commaDecimal << 1.0;
    QTest::newRow("comma: lone comma is 0") << QByteArray(",") << commaDecimal << 0.0;
    QTest::newRow("comma: -1,25E-2") << QByteArray("-1,25E-2") << commaDecimal << -0.0125;
    QTest::newRow("comma: inf") << QByteArray("inf") << commaDecimal << inf;
    QTest::newRow("comma: 255 characters") << paddedNumber(255, ',') << commaDecimal << 1.5;
    QTest::newRow("comma, blank grouping: 2,5") << QByteArray("2,5") << NumberFormat{',', ' '} << 2.5;
}

void TestNumberText::accepted()
{
    QFETCH(QByteArray, text);
    QFETCH(NumberFormat, format);
    QFETCH(double, expected);

    // Declared outside the try block so that the comparison below can use it. A throw never gets
    // that far, because QFAIL reports the message and returns.
    double value = 0.0;
    try {
        value = StrToFloat(view(text), format);
    } catch (const EConvertError &error) {
        QFAIL(error.what());
    }
    // A NaN is unequal even to itself, so it needs a test of its own.
    if (std::isnan(expected))
        QVERIFY2(qIsNaN(value), exactText(value, expected).constData());
    else
        COMPARE_EXACT(value, expected);
}

void TestNumberText::rejected_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<NumberFormat>("format");

    // The grouping symbol is refused wherever it stands, even in a well-formed "1,000", so a
    // thousands separator is never skipped or taken for a decimal symbol.
    QTest::newRow("dot: 1,5 holds the grouping") << QByteArray("1,5") << dotDecimal;
    QTest::newRow("dot: grouping between digits") << QByteArray("1,000") << dotDecimal;
    QTest::newRow("dot: grouping at the end") << QByteArray("1000,") << dotDecimal;
    QTest::newRow("dot: grouping at the start") << QByteArray(",1000") << dotDecimal;
    QTest::newRow("dot: second point") << QByteArray("1.5.") << dotDecimal;
    QTest::newRow("dot: two points") << QByteArray("1..5") << dotDecimal;
    QTest::newRow("dot: exponent letter last") << QByteArray("1e") << dotDecimal;
    QTest::newRow("dot: exponent letter alone") << QByteArray("E") << dotDecimal;
    QTest::newRow("dot: fraction in the exponent") << QByteArray("1e1.5") << dotDecimal;
    QTest::newRow("dot: two exponent signs") << QByteArray("1e+-1") << dotDecimal;
    QTest::newRow("dot: lone plus") << QByteArray("+") << dotDecimal;
    QTest::newRow("dot: lone minus with blanks") << QByteArray(" - ") << dotDecimal;
    QTest::newRow("dot: two signs") << QByteArray("+-1") << dotDecimal;
    QTest::newRow("dot: blank after the sign") << QByteArray("- 1") << dotDecimal;
    QTest::newRow("dot: empty") << QByteArray("") << dotDecimal;
    QTest::newRow("dot: only blanks") << QByteArray("   ") << dotDecimal;
    QTest::newRow("dot: only tabs") << QByteArray("\t\t") << dotDecimal;
    QTest::newRow("dot: blank inside") << QByteArray("1 5") << dotDecimal;
    QTest::newRow("dot: tab inside") << QByteArray("1\t5") << dotDecimal;
    // DEL is a control character too, but its code lies above the blank. The ones trimmed in the
    // accepted rows, such as NUL, tab and 0x1f, lie below it.
    QTest::newRow("dot: DEL is no blank") << QByteArray("1\x7f") << dotDecimal;
    QTest::newRow("dot: letters") << QByteArray("abc") << dotDecimal;
    QTest::newRow("dot: trailing letter") << QByteArray("1.5x") << dotDecimal;
    QTest::newRow("dot: hexadecimal") << QByteArray("0x10") << dotDecimal;
    QTest::newRow("dot: Infinity") << QByteArray("Infinity") << dotDecimal;
    QTest::newRow("dot: inf with digits") << QByteArray("inf5") << dotDecimal;
    QTest::newRow("dot: nan with payload") << QByteArray("nan(1)") << dotDecimal;
    QTest::newRow("dot: in") << QByteArray("in") << dotDecimal;
    // One character over the limit: 253 zeros and 1.5. The next row shows that trimming the blanks
    // does not rescue it.
    QTest::newRow("dot: 256 characters") << paddedNumber(256, '.') << dotDecimal;
    QTest::newRow("dot: 256 characters and blanks around")
        << QByteArray(" ") + paddedNumber(256, '.') + " " << dotDecimal;

    QTest::newRow("comma: 1.5 holds a point") << QByteArray("1.5") << commaDecimal;
    QTest::newRow("comma: point at the end") << QByteArray("1000.") << commaDecimal;
    QTest::newRow("comma: point at the start") << QByteArray(".1000") << commaDecimal;
    QTest::newRow("comma: grouped thousands") << QByteArray("1.000,5") << commaDecimal;
    QTest::newRow("comma: second comma") << QByteArray("1,5,") << commaDecimal;
    QTest::newRow("comma: two commas") << QByteArray("1,,5") << commaDecimal;
    QTest::newRow("comma: exponent letter last") << QByteArray("1,5e") << commaDecimal;
    QTest::newRow("comma: Infinity") << QByteArray("Infinity") << commaDecimal;
    QTest::newRow("comma: only blanks") << QByteArray("   ") << commaDecimal;
    QTest::newRow("comma: 256 characters") << paddedNumber(256, ',') << commaDecimal;
    // A blank at an end is normally trimmed, but here it is also the grouping symbol, and that
    // makes the text invalid.
    QTest::newRow("comma, blank grouping: blank at an end") << QByteArray(" 2,5") << NumberFormat{',', ' '};
    // The point is neither symbol of this format, and it still does not pass as a decimal point.
    QTest::newRow("comma, apostrophe grouping: a point is rejected") << QByteArray("2.5") << NumberFormat{',', '\''};
}

void TestNumberText::rejected()
{
    QFETCH(QByteArray, text);
    QFETCH(NumberFormat, format);

    try {
        const double value = StrToFloat(view(text), format);
        // Reached only if StrToFloat returned instead of throwing. Seventeen digits are enough to
        // identify the double it gave.
        QFAIL(QByteArray("accepted as " + QByteArray::number(value, 'g', 17)).constData());
    } catch (const EConvertError &error) {
        // The text is quoted as typed, blanks and all.
        QCOMPARE(QByteArray(error.what()), '"' + text + "\" is an invalid float");
    }
}

void TestNumberText::roundTrip_data()
{
    QTest::addColumn<double>("value");

    QTest::newRow("0.1") << 0.1;
    QTest::newRow("one third") << 1.0 / 3.0;
    QTest::newRow("-pi") << -3.141592653589793;
    // Above 2^53 neighbouring doubles are 2 apart, so this is the first one after 2^53.
    QTest::newRow("2^53 + 2") << 9007199254740994.0;
    QTest::newRow("largest double") << DBL_MAX;
    QTest::newRow("smallest normal") << DBL_MIN;
    QTest::newRow("subnormal") << 1.2345678e-310;
    QTest::newRow("smallest subnormal") << -DBL_TRUE_MIN;
    QTest::newRow("just above 1") << std::nextafter(1.0, 2.0);
    // The period 2π·√(m/k) for m = 1e29 and k = 1, about 1.98691765e15.
    QTest::newRow("period of m=1e29") << 1.98691765315922e15;
}

void TestNumberText::roundTrip()
{
    QFETCH(double, value);

    char buffer[64];
    // Seventeen significant digits are enough to restore any double. The longest output, such as
    // -1.2345678901234567e-308, has 24 characters and fits the buffer. to_chars writes no closing
    // NUL, hence the string built from two pointers.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17).ptr;
    const std::string printed(buffer, end);
    COMPARE_EXACT(StrToFloat(printed, dotDecimal), value);

    // to_chars ignores the locale and writes no grouping, so replacing the point is all it takes
    // to get the comma form.
    std::string withComma(printed);
    for (char &c : withComma) {
        if (c == '.')
            c = ',';
    }
    COMPARE_EXACT(StrToFloat(withComma, commaDecimal), value);
}

void TestNumberText::asciiSeparator_data()
{
    QTest::addColumn<uint>("symbol");
    QTest::addColumn<char>("fallback");
    QTest::addColumn<char>("expected");

    // Down to the em dash, each row's fallback differs from the expected result, so returning the
    // fallback by mistake fails the row.
    QTest::newRow("ASCII point") << uint('.') << ',' << '.';
    QTest::newRow("ASCII comma") << uint(',') << '.' << ',';
    QTest::newRow("ASCII apostrophe") << uint('\'') << '.' << '\'';
    QTest::newRow("ASCII blank") << uint(' ') << ',' << ' ';
    // The last ASCII code is returned as it is; 0x80, further down, is the first one that is not.
    QTest::newRow("ASCII DEL") << 0x7fu << ',' << '\x7f';
    QTest::newRow("no-break space") << 0x00a0u << ',' << ' ';
    QTest::newRow("en space") << 0x2002u << ',' << ' ';
    QTest::newRow("em space") << 0x2003u << ',' << ' ';
    QTest::newRow("thin space") << 0x2009u << ',' << ' ';
    QTest::newRow("narrow no-break space") << 0x202fu << ',' << ' ';
    QTest::newRow("middle dot") << 0x00b7u << ',' << '.';
    QTest::newRow("Arabic decimal separator") << 0x066bu << '.' << ',';
    QTest::newRow("dot above") << 0x02d9u << ',' << '\'';
    QTest::newRow("Arabic thousands separator") << 0x066cu << ',' << '\'';
    QTest::newRow("decimal separator key symbol") << 0x2396u << '.' << '\'';
    QTest::newRow("em dash") << 0x2014u << ',' << '-';
    // This mark has no mapping, although it looks like an apostrophe. Two rows with different
    // fallbacks show that the result follows the fallback.
    QTest::newRow("right single quotation mark, grouping") << 0x2019u << ',' << ',';
    QTest::newRow("right single quotation mark, decimal") << 0x2019u << '.' << '.';
    QTest::newRow("first code past ASCII") << 0x0080u << ',' << ',';
    // Only the em dash becomes a hyphen; the en dash gives the fallback.
    QTest::newRow("en dash is not mapped") << 0x2013u << '.' << '.';
}

void TestNumberText::asciiSeparator()
{
    QFETCH(uint, symbol);
    QFETCH(char, fallback);
    QFETCH(char, expected);

    QCOMPARE(AsciiSeparator(char32_t(symbol), fallback), expected);
}

// Nothing here needs a window, so the test runs without a display.
QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
