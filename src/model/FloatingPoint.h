// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Checked IEEE double arithmetic.
//
// The model treats an invalid operation, a division by zero and an overflow
// as errors that end the current command, never as silent NaNs or
// infinities. Hardware exception flags are not reliable for that (the
// optimiser may move or merge the operations that raise them), so every
// operation the model performs goes through one of the functions below,
// which test operands and result explicitly. Underflow is not an error.

#include "Errors.h"

#include <cmath>
#include <cstdint>

namespace fp {

namespace detail {

// The checks run around every operation of the model, so each has a fast
// path of one comparison; the work of telling the faults apart, and the
// throwing, stay out of line.

/** Classifies a non-finite result: NaN from non-NaN operands is invalid, infinity from finite ones overflows. */
[[gnu::noinline, gnu::cold]] inline double nonFinite(double result, double a, double b)
{
    if (std::isnan(result)) {
        if (!std::isnan(a) && !std::isnan(b))
            throw EInvalidOp();
    } else if (std::isfinite(a) && std::isfinite(b)) {
        throw EOverflow();
    }
    return result;
}

// A NaN result from operands that are not NaN is an invalid operation
// (inf - inf, 0 * inf, inf / inf); an infinite result from finite operands
// is an overflow. NaN operands pass through quietly.
inline double checked(double result, double a, double b)
{
    if (std::isfinite(result)) [[likely]]
        return result;
    return nonFinite(result, a, b);
}

/** a / 0: 0/0 is invalid, finite/0 divides by zero, inf/0 and NaN/0 pass. */
[[gnu::noinline, gnu::cold]] inline double divideByZero(double a, double b)
{
    if (!std::isnan(a)) {
        if (a == 0.0)
            throw EInvalidOp();
        if (std::isfinite(a))
            throw EZeroDivide();
    }
    return a / b;
}

[[noreturn, gnu::noinline, gnu::cold]] inline void invalid() { throw EInvalidOp(); }

[[noreturn, gnu::noinline, gnu::cold]] inline void overflow() { throw EOverflow(); }

inline void requireOrdered(double a, double b)
{
    if (std::isunordered(a, b)) [[unlikely]]
        invalid();
}

} // namespace detail

/** a + b */
inline double add(double a, double b) { return detail::checked(a + b, a, b); }

/** a - b */
inline double sub(double a, double b) { return detail::checked(a - b, a, b); }

/** a × b */
inline double mul(double a, double b) { return detail::checked(a * b, a, b); }

/** a / b: 0/0 and inf/inf are invalid, finite/0 divides by zero, inf/0 is inf. */
inline double div(double a, double b)
{
    if (b == 0.0) [[unlikely]]
        return detail::divideByZero(a, b);
    return detail::checked(a / b, a, b);
}

/** -x, which never fails. */
inline double neg(double x) { return -x; }

/** |x|, which never fails. */
inline double abs(double x) { return std::fabs(x); }

/** Square root; negative operands (other than -0) are invalid. */
inline double sqrt(double x)
{
    if (x < 0.0) [[unlikely]]
        detail::invalid();
    return std::sqrt(x);
}

/** e^x; a finite argument with an infinite result overflows, underflow gives 0. */
inline double exp(double x)
{
    const double result = std::exp(x);
    if (std::isinf(result) && std::isfinite(x)) [[unlikely]]
        detail::overflow();
    return result;
}

/** sin x; the sine of an infinity is invalid. */
inline double sin(double x)
{
    if (std::isinf(x)) [[unlikely]]
        detail::invalid();
    return std::sin(x);
}

// Ordered comparisons: a NaN operand is an invalid operation.

inline bool less(double a, double b)
{
    detail::requireOrdered(a, b);
    return a < b;
}

inline bool lessEqual(double a, double b)
{
    detail::requireOrdered(a, b);
    return a <= b;
}

inline bool greater(double a, double b)
{
    detail::requireOrdered(a, b);
    return a > b;
}

inline bool greaterEqual(double a, double b)
{
    detail::requireOrdered(a, b);
    return a >= b;
}

inline bool equal(double a, double b)
{
    detail::requireOrdered(a, b);
    return a == b;
}

/** Nearest signed 64-bit integer, ties to even; NaN, infinities and values out of range are invalid. */
inline std::int64_t roundToInt64(double x)
{
    // 2^63 is exact in double; every double below it converts without overflow.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(x))
        throw EInvalidOp();
    const double rounded = std::nearbyint(x);
    if (rounded < -limit || rounded >= limit)
        throw EInvalidOp();
    return static_cast<std::int64_t>(rounded);
}

/** A 64-bit integer as a double, rounded to nearest where it has more than 53 bits. */
inline double fromInt64(std::int64_t n) { return static_cast<double>(n); }

} // namespace fp
