// SPDX-License-Identifier: GPL-3.0-or-later
#include "FormatResult.h"
#include "ModelTestSupport.h"
#include "NumberText.h"
#include "NumberTextRows.h"

#include <QTest>

#include <cfloat>
#include <cmath>
#include <limits>

// Checks number-to-text conversion and the integer power against fixed tables. Each test slot
// fetches one row, calls one function and compares the whole result, so a change in rounding,
// digit count, exponent style or separator shows up as a failed row. Qt Test calls a slot once for
// each row added by its _data partner, and the two are joined only by column name and type, which
// must therefore change together. The tests share no state and need no order among themselves.
class TestFormatResult : public QObject
{
    Q_OBJECT

private slots:
    void integerPower_data();
    void integerPower();
    void formatResult_data();
    void formatResult();
    void formatResultFaults_data();
    void formatResultFaults();
    void formatGeneral_data();
    void formatGeneral();
    void formatExponent_data();
    void formatExponent();
    void formatShortest_data();
    void formatShortest();
};

void TestFormatResult::integerPower_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("expected");

    QTest::newRow("10^0") << 10.0 << 0 << 1.0;
    QTest::newRow("10^3") << 10.0 << 3 << 1000.0;
    // A negative exponent must give the same double as one division by the positive power.
    // Multiplying by 0.1 three times would round at each step and could miss 1.0 / 1000.0 in the
    // last bit.
    QTest::newRow("10^-3 is the reciprocal of 1000") << 10.0 << -3 << 1.0 / 1000.0;
    QTest::newRow("2^-2") << 2.0 << -2 << 0.25;
    QTest::newRow("-2^3") << -2.0 << 3 << -8.0;
    // 10^22 is the largest power of ten that a double holds exactly, so no product on the way to
    // it needs rounding and the result must match the literal.
    QTest::newRow("10^22 by repeated products") << 10.0 << 22 << 1e22;
}

void TestFormatResult::integerPower()
{
    QFETCH(double, x);
    QFETCH(int, n);
    QFETCH(double, expected);

    COMPARE_EXACT(IntegerPower(x, n), expected);
}

// With three digits the value is scaled by 1000, rounded to an integer with ties to even, and
// scaled back. A non-zero value whose rounded magnitude is below 0.001 is written in exponent form
// instead. So 0.0135 goes to 13.5, 14 and "0.014", while 0.0004 goes to 0.4, then 0, and ends as
// "4.00E-4".
void TestFormatResult::formatResult_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<char>("separator");
    QTest::addColumn<QString>("expected");

    // The period shown for m = 1e29 kg, k = 1 N/m.
    const double hugePeriod = std::sqrt(1e29 / 1.0) * 6.283185307179586;

    QTest::newRow("0") << 0.0 << 3 << '.' << QStringLiteral("0");
    // Negative zero equals zero in a comparison, so it must give the same text, without a sign.
    QTest::newRow("-0") << -0.0 << 3 << '.' << QStringLiteral("0");
    QTest::newRow("0.0004 rounds to zero") << 0.0004 << 3 << '.' << QStringLiteral("4.00E-4");
    QTest::newRow("-0.0004 rounds to zero") << -0.0004 << 3 << '.' << QStringLiteral("-4.00E-4");
    // The tie at 0.5 goes to the even 0, which selects the exponent form. Rounding ties away from
    // zero would give "0.001" here.
    QTest::newRow("0.0005: s = 0.5 to even 0") << 0.0005 << 3 << '.' << QStringLiteral("5.00E-4");
    QTest::newRow("0.0015 to even 0.002") << 0.0015 << 3 << '.' << QStringLiteral("0.002");
    QTest::newRow("0.0025 to even 0.002") << 0.0025 << 3 << '.' << QStringLiteral("0.002");
    QTest::newRow("0.0125 to even 0.012") << 0.0125 << 3 << '.' << QStringLiteral("0.012");
    QTest::newRow("0.0135 to even 0.014") << 0.0135 << 3 << '.' << QStringLiteral("0.014");
    // -0.6 rounds to -1, so the magnitude is exactly one thousandth and the plain form stays.
    QTest::newRow("-0.0006: r is not below 0.001") << -0.0006 << 3 << '.' << QStringLiteral("-0.001");
    QTest::newRow("2.0004: s rounded first") << 2.0004 << 3 << '.' << QStringLiteral("2");
    QTest::newRow("6.2825: s = 6282.5 to even") << 6.2825 << 3 << '.' << QStringLiteral("6.282");
    QTest::newRow("6.2835: s = 6283.5 to even") << 6.2835 << 3 << '.' << QStringLiteral("6.284");
    QTest::newRow("6.2832") << 6.2832 << 3 << '.' << QStringLiteral("6.283");
    QTest::newRow("1234.5") << 1234.5 << 3 << '.' << QStringLiteral("1234.5");
    QTest::newRow("100") << 100.0 << 3 << '.' << QStringLiteral("100");
    QTest::newRow("-0.0025 to even -0.002") << -0.0025 << 3 << '.' << QStringLiteral("-0.002");
    QTest::newRow("1e-300") << 1e-300 << 3 << '.' << QStringLiteral("1.00E-300");
    QTest::newRow("1e15 in exponent notation") << 1e15 << 3 << '.' << QStringLiteral("1E15");
    QTest::newRow("period of m=1e29, k=1") << hugePeriod << 3 << '.' << QStringLiteral("1.98691765315922E15");
    // Scaled by 1000 this is 9.2e18, just under the signed 64-bit limit of about 9.22e18. The
    // fault rows use 9.3e15, which lands just above it.
    QTest::newRow("9.2e15 still rounds") << 9.2e15 << 3 << '.' << QStringLiteral("9.2E15");
    QTest::newRow("12 significant digits") << 123456789.123 << 3 << '.' << QStringLiteral("123456789.123");
    // A negative digit count gives an empty text for a non-zero value, however small. Zero still
    // reads "0", so the zero case has to be decided before the digit count.
    QTest::newRow("digits -1, non-zero") << 6.2832 << -1 << '.' << QString();
    QTest::newRow("digits -1, tiny") << 1e-300 << -1 << '.' << QString();
    QTest::newRow("digits -1, zero") << 0.0 << -1 << '.' << QStringLiteral("0");
    // With no decimals the scale is 1, so 2.5 is itself the tie and goes to the even 2.
    QTest::newRow("digits 0") << 2.5 << 0 << '.' << QStringLiteral("2");
    QTest::newRow("comma: 6,283") << 6.2832 << 3 << ',' << QStringLiteral("6,283");
    QTest::newRow("comma: 4,00E-4") << 0.0004 << 3 << ',' << QStringLiteral("4,00E-4");
    QTest::newRow("comma: whole number has none") << 100.0 << 3 << ',' << QStringLiteral("100");
}

void TestFormatResult::formatResult()
{
    QFETCH(double, value);
    QFETCH(int, digits);
    QFETCH(char, separator);
    QFETCH(QString, expected);

    QCOMPARE(QString::fromStdString(FormatResult(value, digits, separator)), expected);
}

// An ordered comparison with NaN is an invalid operation, and the other rows have no 64-bit
// integer value once scaled by 1000. Both signs are listed because the limit applies in each
// direction.
void TestFormatResult::formatResultFaults_data()
{
    QTest::addColumn<double>("value");

    QTest::newRow("NaN fails the zero test") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("inf") << std::numeric_limits<double>::infinity();
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity();
    QTest::newRow("9.3e15 scales beyond 64 bits") << 9.3e15;
    QTest::newRow("-9.3e15 scales beyond 64 bits") << -9.3e15;
}

void TestFormatResult::formatResultFaults()
{
    QFETCH(double, value);

    // The returned text is dropped; only the floating-point fault raised during the call is
    // compared.
    QCOMPARE(faultOf([value] { FormatResult(value, 3, '.'); }), Fault::InvalidOp);
}

// The general text has up to 15 significant digits and no trailing zeros. Decimal exponents from
// -5 to 14 are written plainly, others with an E and no plus sign: 1e-5 gives "0.00001", but
// 1.5e-6 gives "1.5E-6".
void TestFormatResult::formatGeneral_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<char>("separator");
    QTest::addColumn<QString>("expected");

    QTest::newRow("one third to 15 digits") << 1.0 / 3.0 << '.' << QStringLiteral("0.333333333333333");
    QTest::newRow("-6.283") << -6.283 << '.' << QStringLiteral("-6.283");
    // The first 15 digits are all nines and the next is 8, so rounding up carries through every
    // digit and the integer part grows from five digits to six.
    QTest::newRow("carry into a new digit") << 99999.999999999985 << '.' << QStringLiteral("100000");
    QTest::newRow("exponent 14 is plain") << 123456789012345.0 << '.' << QStringLiteral("123456789012345");
    QTest::newRow("exponent 15 rounds to 15 digits")
        << 1234567890123456.0 << '.' << QStringLiteral("1.23456789012346E15");
    QTest::newRow("trailing zeros dropped beyond 1e15") << 2.5e20 << '.' << QStringLiteral("2.5E20");
    QTest::newRow("negative beyond 1e15") << -3e100 << '.' << QStringLiteral("-3E100");
    QTest::newRow("1e-5 is plain") << 1e-5 << '.' << QStringLiteral("0.00001");
    QTest::newRow("1.5e-5 is plain") << 1.5e-5 << '.' << QStringLiteral("0.000015");
    QTest::newRow("1.5e-6 in exponent notation") << 1.5e-6 << '.' << QStringLiteral("1.5E-6");
    QTest::newRow("-1e-7") << -1e-7 << '.' << QStringLiteral("-1E-7");
    QTest::newRow("comma: 0,5") << 0.5 << ',' << QStringLiteral("0,5");
    QTest::newRow("comma: 1,5E-6") << 1.5e-6 << ',' << QStringLiteral("1,5E-6");
    QTest::newRow("comma: 1,23456789012346E15") << 1234567890123456.0 << ',' << QStringLiteral("1,23456789012346E15");
}

void TestFormatResult::formatGeneral()
{
    QFETCH(double, value);
    QFETCH(char, separator);
    QFETCH(QString, expected);

    QCOMPARE(QString::fromStdString(FormatGeneral(value, separator)), expected);
}

// Precision counts significant digits, not decimals, and is held between 2 and 15. Unlike the
// general text, this one keeps trailing zeros and puts a plus before a positive exponent.
void TestFormatResult::formatExponent_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("precision");
    QTest::addColumn<char>("separator");
    QTest::addColumn<QString>("expected");

    QTest::newRow("4.00E-4 keeps its zeros") << 0.0004 << 3 << '.' << QStringLiteral("4.00E-4");
    QTest::newRow("-4.00E-4") << -0.0004 << 3 << '.' << QStringLiteral("-4.00E-4");
    QTest::newRow("1.23E-4") << 0.000123456 << 3 << '.' << QStringLiteral("1.23E-4");
    QTest::newRow("1.17E-16") << 1.1654e-16 << 3 << '.' << QStringLiteral("1.17E-16");
    QTest::newRow("positive exponent has a plus") << 12345.678 << 3 << '.' << QStringLiteral("1.23E+4");
    QTest::newRow("three-digit exponent") << 1e-300 << 3 << '.' << QStringLiteral("1.00E-300");
    // 9.996 rounds to 10.0 at three digits, so the mantissa must go back to 1.00 and the exponent
    // rise from -5 to -4.
    QTest::newRow("rounding carries into the exponent") << 9.996e-5 << 3 << '.' << QStringLiteral("1.00E-4");
    QTest::newRow("precision 1 raised to 2") << 0.0004 << 1 << '.' << QStringLiteral("4.0E-4");
    QTest::newRow("precision -1 raised to 2") << 0.0004 << -1 << '.' << QStringLiteral("4.0E-4");
    // Fifteen digits are one before the point and fourteen after it, padded with zeros.
    QTest::newRow("precision 20 cut to 15") << 1234.5 << 20 << '.' << QStringLiteral("1.23450000000000E+3");
    QTest::newRow("exponent 0 drops E") << 3.14159 << 3 << '.' << QStringLiteral("3.14");
    QTest::newRow("comma: 4,00E-4") << 0.0004 << 3 << ',' << QStringLiteral("4,00E-4");
}

void TestFormatResult::formatExponent()
{
    QFETCH(double, value);
    QFETCH(int, precision);
    QFETCH(char, separator);
    QFETCH(QString, expected);

    QCOMPARE(QString::fromStdString(FormatExponent(value, precision, separator)), expected);
}

// The shared row function must add the columns value, separator and expected, with the types
// fetched below.
void TestFormatResult::formatShortest_data() { addShortestTexts(); }

void TestFormatResult::formatShortest()
{
    QFETCH(double, value);
    QFETCH(char, separator);
    QFETCH(QString, expected);

    const std::string text = FormatShortest(value, separator);
    QCOMPARE(QString::fromStdString(text), expected);
    // The text reads back as the same double with the same separator, as the
    // window reads its edits.
    COMPARE_EXACT(StrToFloat(text, NumberFormat{separator, separator == ',' ? '.' : ','}), value);
}

// The test needs no window system, so it runs on a core application alone. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestFormatResult)
#include "tst_formatresult.moc"
