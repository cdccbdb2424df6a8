// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Helpers shared by the model tests: exact comparison of doubles (QCOMPARE
// compares them fuzzily) and the kind of floating-point fault a call raises.

#include "Errors.h"

#include <QMetaType>
#include <QString>
#include <QTest>

#include <bit>
#include <cmath>
#include <cstdint>

/** True when @p actual has the same bits as @p expected; any NaN matches a NaN. */
inline bool sameDouble(double actual, double expected)
{
    if (std::isnan(expected))
        return std::isnan(actual);
    return std::bit_cast<std::uint64_t>(actual) == std::bit_cast<std::uint64_t>(expected);
}

inline QByteArray exactText(double actual, double expected)
{
    return QStringLiteral("actual %1, expected %2").arg(actual, 0, 'g', 17).arg(expected, 0, 'g', 17).toUtf8();
}

#define COMPARE_EXACT(actual, expected)                                                                                \
    do {                                                                                                               \
        const double actualValue_ = (actual);                                                                          \
        const double expectedValue_ = (expected);                                                                      \
        QVERIFY2(sameDouble(actualValue_, expectedValue_), exactText(actualValue_, expectedValue_).constData());       \
    } while (false)

/** Which of the floating-point errors a call ended with, if any. */
enum class Fault {
    None,
    InvalidOp,
    ZeroDivide,
    Overflow,
};
Q_DECLARE_METATYPE(Fault)

// Found by QCOMPARE through argument-dependent lookup.
inline char *toString(Fault fault)
{
    switch (fault) {
    case Fault::None:
        return qstrdup("no fault");
    case Fault::InvalidOp:
        return qstrdup("EInvalidOp");
    case Fault::ZeroDivide:
        return qstrdup("EZeroDivide");
    case Fault::Overflow:
        return qstrdup("EOverflow");
    }
    return qstrdup("?");
}

/** Runs @p call and tells which floating-point error, if any, it threw; other exceptions pass on. */
template<typename Call>
Fault faultOf(Call &&call)
{
    try {
        call();
    } catch (const EInvalidOp &) {
        return Fault::InvalidOp;
    } catch (const EZeroDivide &) {
        return Fault::ZeroDivide;
    } catch (const EOverflow &) {
        return Fault::Overflow;
    }
    return Fault::None;
}
