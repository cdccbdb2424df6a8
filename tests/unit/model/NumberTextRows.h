// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Tables of number texts shared by the tests of StrToFloat and FormatShortest
// and the test of DecimalFromChars, which must read the same texts to the
// same doubles as the standard library.

#include "NumberText.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QTest>

#include <cfloat>
#include <cmath>
#include <limits>

// Fills QTest data tables with number texts and doubles, so that several tests can run over the
// same cases. Each table function first declares its columns and then streams rows into them, so
// it belongs in a test's data function, and the fetching test must use the same column names and
// types. Two shared formats, one with a decimal point and one with a decimal comma, supply the
// format cells of nearly all the parsing rows. Some expected values are NaN or negative zero,
// which a plain == cannot check: NaN differs from itself and -0.0 equals 0.0.
Q_DECLARE_METATYPE(NumberFormat)

inline const NumberFormat dotDecimal{'.', ','};
// The decimal symbol comes first and the grouping symbol second, so this is the point format with
// the two swapped.
inline const NumberFormat commaDecimal{',', '.'};

// A valid number of exactly `length` characters: 1.5 behind leading zeros.
inline QByteArray paddedNumber(qsizetype length, char decimal)
{
    // The three characters of 1.5 are taken off the length first: 255 gives 252 zeros and then
    // 1.5. The length must be at least 3 for the result to have exactly that many characters.
    return QByteArray(length - 3, '0') + '1' + decimal + '5';
}

/** Columns text (QByteArray), format (NumberFormat), expected (double): texts StrToFloat accepts. */
inline void addAcceptedNumberTexts()
{
    constexpr double inf = std::numeric_limits<double>::infinity();

    // Every row below must stream its cells in this order, because QTest matches them to the
    // columns by position and checks their types.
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
    QTest::newRow("dot: -0 keeps its sign") << QByteArray("-0") << dotDecimal << -0.0;
    QTest::newRow("dot: 1 and a point") << QByteArray("1.") << dotDecimal << 1.0;
    QTest::newRow("dot: .5") << QByteArray(".5") << dotDecimal << 0.5;
    QTest::newRow("dot: -.5") << QByteArray("-.5") << dotDecimal << -0.5;
    // A mantissa without digits counts as zero, here and in the next row, where even the exponent
    // has nothing to scale.
    QTest::newRow("dot: lone point is 0") << QByteArray(".") << dotDecimal << 0.0;
    QTest::newRow("dot: e5 is 0") << QByteArray("e5") << dotDecimal << 0.0;
    // An exponent sign with no digits after it is accepted and leaves the mantissa unscaled.
    QTest::newRow("dot: 1e+ is 1") << QByteArray("1e+") << dotDecimal << 1.0;
    QTest::newRow("dot: 1e- is 1") << QByteArray("1e-") << dotDecimal << 1.0;
    QTest::newRow("dot: tabs and line feed at the ends") << QByteArray("\t\t1.5\r\n") << dotDecimal << 1.5;
    // The 7 is added separately because a hex escape takes in every hex digit that follows:
    // written in one literal, \x1f7 would be a single escape too large for a char.
    QTest::newRow("dot: control characters at the ends") << QByteArray("\x01\x1f") + '7' + '\x10' << dotDecimal << 7.0;
    // Built from a count and a character, since a QByteArray made from a C string would end at the
    // NUL and lose it.
    QTest::newRow("dot: NUL at the start") << QByteArray(1, '\0') + "1.5" << dotDecimal << 1.5;
    QTest::newRow("dot: inf") << QByteArray("inf") << dotDecimal << inf;
    QTest::newRow("dot: INF") << QByteArray("INF") << dotDecimal << inf;
    QTest::newRow("dot: -Inf") << QByteArray("-Inf") << dotDecimal << -inf;
    QTest::newRow("dot: +iNf with blanks") << QByteArray(" +iNf ") << dotDecimal << inf;
    QTest::newRow("dot: nan") << QByteArray("nan") << dotDecimal << std::numeric_limits<double>::quiet_NaN();
    // The sign of a NaN is not part of the expectation, so the comparison has to accept any NaN,
    // as sameDouble does.
    QTest::newRow("dot: -NaN") << QByteArray("-NaN") << dotDecimal << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("dot: 1e400 is inf") << QByteArray("1e400") << dotDecimal << inf;
    QTest::newRow("dot: -1e400 is -inf") << QByteArray("-1e400") << dotDecimal << -inf;
    QTest::newRow("dot: 1e-400 is 0") << QByteArray("1e-400") << dotDecimal << 0.0;
    QTest::newRow("dot: -1e-400 is -0") << QByteArray("-1e-400") << dotDecimal << -0.0;
    // The exponent alone would fit, but 1000e306 is 1e309, above the largest double of about
    // 1.8e308. Range can only be judged from digits and exponent together.
    QTest::newRow("dot: digits carry 1000e306 past the range") << QByteArray("1000e306") << dotDecimal << inf;
    // The reverse case: 311 is too large as an exponent by itself, yet the value is 1e308 and must
    // not turn into infinity.
    QTest::newRow("dot: leading zeros keep 0.001e311 in range") << QByteArray("0.001e311") << dotDecimal << 1e308;
    // The value is 1e-324, less than half the smallest subnormal of about 4.9e-324, so it rounds
    // to zero.
    QTest::newRow("dot: fraction zeros take 0.0001e-320 below the range")
        << QByteArray("0.0001e-320") << dotDecimal << 0.0;
    // The exponent has 24 digits and overflows even a 64-bit integer, so a parser that accumulates
    // it must saturate rather than wrap.
    QTest::newRow("dot: exponent beyond any integer") << QByteArray("1e999999999999999999999999") << dotDecimal << inf;
    QTest::newRow("dot: negative exponent beyond any integer")
        << QByteArray("-5e-999999999999999999999999") << dotDecimal << -0.0;
    QTest::newRow("dot: 2.5e-320 is subnormal") << QByteArray("2.5e-320") << dotDecimal << 2.5e-320;
    QTest::newRow("dot: 4.9e-324 is the smallest subnormal") << QByteArray("4.9e-324") << dotDecimal << DBL_TRUE_MIN;
    QTest::newRow("dot: 30 digits round to nearest")
        << QByteArray("123456789012345678901234567890") << dotDecimal << 1.2345678901234568e29;
    QTest::newRow("dot: 255 characters") << paddedNumber(255, '.') << dotDecimal << 1.5;
    // The whole text has 259 characters, but the number itself still has 255: blanks at the ends
    // do not count towards its length.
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

/** Column value (double): doubles whose 17-digit texts read back bit for bit. */
inline void addRoundTripValues()
{
    QTest::addColumn<double>("value");

    QTest::newRow("0.1") << 0.1;
    QTest::newRow("one third") << 1.0 / 3.0;
    QTest::newRow("-pi") << -3.141592653589793;
    // Above 2^53 neighbouring doubles lie 2 apart, so this is the next one after 2^53.
    QTest::newRow("2^53 + 2") << 9007199254740994.0;
    QTest::newRow("largest double") << DBL_MAX;
    QTest::newRow("smallest normal") << DBL_MIN;
    QTest::newRow("subnormal") << 1.2345678e-310;
    QTest::newRow("smallest subnormal") << -DBL_TRUE_MIN;
    QTest::newRow("just above 1") << std::nextafter(1.0, 2.0);
    QTest::newRow("period of m=1e29") << 1.98691765315922e15;
}

/** Columns value (double), separator (char), expected (QString): the shortest texts of doubles. */
inline void addShortestTexts()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<char>("separator");
    QTest::addColumn<QString>("expected");

    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("0.1 as typed") << 0.1 << '.' << QStringLiteral("0.1");
    QTest::newRow("0.1 + 0.2 needs 17 digits") << 0.1 + 0.2 << '.' << QStringLiteral("0.30000000000000004");
    QTest::newRow("one third") << 1.0 / 3.0 << '.' << QStringLiteral("0.3333333333333333");
    // Plain digits win here because 10 is shorter than 1E1.
    QTest::newRow("integer") << 10.0 << '.' << QStringLiteral("10");
    QTest::newRow("-0 keeps its sign") << -0.0 << '.' << QStringLiteral("-0");
    // 1.5E-5 takes 6 characters against 8 for 0.000015.
    QTest::newRow("exponent shorter than zeros") << 1.5e-5 << '.' << QStringLiteral("1.5E-5");
    QTest::newRow("positive exponent without plus or zeros") << 1e5 << '.' << QStringLiteral("1E5");
    QTest::newRow("three-digit exponent") << -2.5e-300 << '.' << QStringLiteral("-2.5E-300");
    // One digit is enough: the neighbouring doubles are 0 and about 9.9e-324, so 5E-324 reads back
    // as this value, although 4.9E-324 would be closer.
    QTest::newRow("smallest subnormal") << DBL_TRUE_MIN << '.' << QStringLiteral("5E-324");
    QTest::newRow("largest double") << DBL_MAX << '.' << QStringLiteral("1.7976931348623157E308");
    QTest::newRow("just above 1") << std::nextafter(1.0, 2.0) << '.' << QStringLiteral("1.0000000000000002");
    QTest::newRow("infinite") << -inf << '.' << QStringLiteral("-inf");
    // Plain notation stays, as -0,0976 has 7 characters and -9,76E-2 has 8.
    QTest::newRow("comma: -0,0976") << -0.0976 << ',' << QStringLiteral("-0,0976");
    QTest::newRow("comma: 1,5E-5") << 1.5e-5 << ',' << QStringLiteral("1,5E-5");
    QTest::newRow("comma: 0,30000000000000004") << 0.1 + 0.2 << ',' << QStringLiteral("0,30000000000000004");
    QTest::newRow("apostrophe as decimal symbol") << 2.5 << '\'' << QStringLiteral("2'5");
}
