// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModelTestSupport.h"
#include "NumberText.h"
#include "NumberTextRows.h"

#include <QTest>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Checks that text is read as a double under a given pair of decimal and grouping characters, and
// that Unicode separators are reduced to single ASCII characters. Texts are kept as byte arrays in
// the test rows and reach StrToFloat through this view, which copies nothing, so the array must
// outlive the call. Accepted texts are compared by value, rejected ones by the message of the
// EConvertError they throw. The round trip prints a double and reads it back with a point and then
// with a comma.
std::string_view view(const QByteArray &text) { return {text.constData(), static_cast<std::size_t>(text.size())}; }

} // namespace

class TestNumberText : public QObject
{
    Q_OBJECT

private slots:
    void accepted_data();
    void accepted();
    void rejected_data();
    void rejected();
    void roundTrip_data();
    void roundTrip();
    void asciiSeparator_data();
    void asciiSeparator();
};

// The shared row function must supply the columns text, format and expected.
void TestNumberText::accepted_data() { addAcceptedNumberTexts(); }

void TestNumberText::accepted()
{
    QFETCH(QByteArray, text);
    QFETCH(NumberFormat, format);
    QFETCH(double, expected);

    double value = 0.0;
    try {
        value = StrToFloat(view(text), format);
    } catch (const EConvertError &error) {
        // QFAIL returns from the slot, so the initial 0.0 is never compared after a rejected text.
        QFAIL(error.what());
    }
    // NaN is unequal even to itself, so an expected NaN is checked by kind and not by value.
    if (std::isnan(expected))
        QVERIFY2(qIsNaN(value), exactText(value, expected).constData());
    else
        COMPARE_EXACT(value, expected);
}

// Each row breaks one rule of the number syntax. The grouping character is refused wherever it
// stands, even between thousands, so "1,000" is an error with a decimal point and is not read as
// 1000 or as 1.
void TestNumberText::rejected_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<NumberFormat>("format");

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
    // Code 0x7f is a control character above the blank, so trimming the ends must leave it in
    // place and the text fails.
    QTest::newRow("dot: DEL is no blank") << QByteArray("1\x7f") << dotDecimal;
    QTest::newRow("dot: letters") << QByteArray("abc") << dotDecimal;
    QTest::newRow("dot: trailing letter") << QByteArray("1.5x") << dotDecimal;
    QTest::newRow("dot: hexadecimal") << QByteArray("0x10") << dotDecimal;
    // The short form with digits after it and the long word are both refused, so a special value
    // has to match as a whole word.
    QTest::newRow("dot: Infinity") << QByteArray("Infinity") << dotDecimal;
    QTest::newRow("dot: inf with digits") << QByteArray("inf5") << dotDecimal;
    QTest::newRow("dot: nan with payload") << QByteArray("nan(1)") << dotDecimal;
    QTest::newRow("dot: in") << QByteArray("in") << dotDecimal;
    QTest::newRow("dot: 256 characters") << paddedNumber(256, '.') << dotDecimal;
    // The blanks around the number do not change the outcome: at 256 characters the text is still
    // too long.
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
    // When the blank is the grouping character it is refused even at an end, where blanks are
    // otherwise trimmed. The grouping check must therefore see the text before it is trimmed.
    QTest::newRow("comma, blank grouping: blank at an end") << QByteArray(" 2,5") << NumberFormat{',', ' '};
    // The point is neither separator here. It must not be taken as a second decimal character just
    // because it is not the grouping one.
    QTest::newRow("comma, apostrophe grouping: a point is rejected") << QByteArray("2.5") << NumberFormat{',', '\''};
}

void TestNumberText::rejected()
{
    QFETCH(QByteArray, text);
    QFETCH(NumberFormat, format);

    try {
        const double value = StrToFloat(view(text), format);
        // Reached only if nothing was thrown. Seventeen digits show exactly which double the text
        // was taken for.
        QFAIL(QByteArray("accepted as " + QByteArray::number(value, 'g', 17)).constData());
    } catch (const EConvertError &error) {
        // The text is quoted as typed, blanks and all.
        QCOMPARE(QByteArray(error.what()), '"' + text + "\" is an invalid float");
    }
}

void TestNumberText::roundTrip_data() { addRoundTripValues(); }

// Seventeen significant digits identify any finite double, so reading the printed text must give
// back the same value and not merely a close one.
void TestNumberText::roundTrip()
{
    QFETCH(double, value);

    char buffer[64];
    // to_chars ignores the process locale and writes no terminating zero, so the string is built
    // from the returned end pointer. Seventeen digits with sign, point and exponent need at most
    // 24 characters, well within the buffer.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17).ptr;
    const std::string printed(buffer, end);
    COMPARE_EXACT(StrToFloat(printed, dotDecimal), value);

    std::string withComma(printed);
    for (char &c : withComma) {
        // Only the point changes; exponent letter, sign and digits are the same in both formats. A
        // value printed without a point is read unchanged by both.
        if (c == '.')
            c = ',';
    }
    COMPARE_EXACT(StrToFloat(withComma, commaDecimal), value);
}

// In the rows where a symbol has a mapping or is ASCII, the fallback differs from the expected
// character, so returning the fallback by mistake fails. The uint casts are needed because a row
// value must have exactly the type of its column.
void TestNumberText::asciiSeparator_data()
{
    QTest::addColumn<uint>("symbol");
    QTest::addColumn<char>("fallback");
    QTest::addColumn<char>("expected");

    QTest::newRow("ASCII point") << uint('.') << ',' << '.';
    QTest::newRow("ASCII comma") << uint(',') << '.' << ',';
    QTest::newRow("ASCII apostrophe") << uint('\'') << '.' << '\'';
    QTest::newRow("ASCII blank") << uint(' ') << ',' << ' ';
    // 0x7f is the last ASCII code and is returned as it is; 0x80 further down is the first that
    // can reach the fallback.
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
    // This symbol has no mapping. Two rows with different fallbacks show that the result follows
    // the caller's choice.
    QTest::newRow("right single quotation mark, grouping") << 0x2019u << ',' << ',';
    QTest::newRow("right single quotation mark, decimal") << 0x2019u << '.' << '.';
    QTest::newRow("first code past ASCII") << 0x0080u << ',' << ',';
    QTest::newRow("en dash is not mapped") << 0x2013u << '.' << '.';
}

void TestNumberText::asciiSeparator()
{
    QFETCH(uint, symbol);
    QFETCH(char, fallback);
    QFETCH(char, expected);

    QCOMPARE(AsciiSeparator(char32_t(symbol), fallback), expected);
}

QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
