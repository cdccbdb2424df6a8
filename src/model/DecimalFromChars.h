// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <charconv>

/**
 * Reads a double from [@p first, @p last) as std::from_chars(first, last,
 * value) does with its default format (chars_format::general), for standard
 * libraries that lack the floating-point overloads (libc++ before LLVM 20,
 * which the WebAssembly build uses): an optional '-', digits with an
 * optional point, an optional exponent ('e' or 'E', a sign, digits), or
 * "inf", "infinity", "nan", "nan(chars)" in any letter case. The value is
 * the nearest double, ties to even; where it would be infinite or zero
 * although the digits are not, the result is result_out_of_range and
 * @p value is left alone, as with libstdc++. Needs no locale and no C
 * library conversion.
 */
std::from_chars_result DecimalFromChars(const char *first, const char *last, double &value);
