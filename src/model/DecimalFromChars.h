// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <fast_float/fast_float.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

/**
 * Reads a double from [@p first, @p last) as libstdc++'s std::from_chars(first,
 * last, value) does, for standard libraries that lack the floating-point
 * overloads (libc++ before LLVM 20, which the browser build uses), with
 * fast_float (Debian's libfast-float-dev): the nearest double, ties to even,
 * of an optional '-', digits with an optional point and an optional exponent,
 * or of "inf", "infinity", "nan", "nan(chars)" in any letter case.
 *
 * Where the nearest double is infinite, or zero although a digit is not,
 * libstdc++ fails with result_out_of_range, its end after the number, and
 * leaves @p value alone; so does this. fast_float 4 and later (Debian 13)
 * report such a number out of range too, but set the value; fast_float 3
 * (Debian 12) gives its infinity or zero as a success, which becomes out of
 * range here unless the text says "inf" or every digit before its exponent
 * is a zero.
 */
inline std::from_chars_result DecimalFromChars(const char *first, const char *last, double &value)
{
    double read = 0.0;
    const auto [end, error] = fast_float::from_chars(first, last, read);
    if (error == std::errc::invalid_argument)
        return {end, error};
    const char *mantissa = first + (*first == '-' ? 1 : 0);
    const char *exponent = std::find_if(mantissa, end, [](char c) { return c == 'e' || c == 'E'; });
    const bool outOfRange =
        error == std::errc::result_out_of_range || (std::isinf(read) && *mantissa != 'i' && *mantissa != 'I') ||
        (read == 0.0 && std::any_of(mantissa, exponent, [](char c) { return c >= '1' && c <= '9'; }));
    if (outOfRange)
        return {end, std::errc::result_out_of_range};
    value = read;
    return {end, std::errc{}};
}
