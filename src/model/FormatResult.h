// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

/** x to the integer power n, by repeated multiplication (checked). */
double IntegerPower(double x, std::int32_t n);

/**
 * The text shown in a result edit: @p value rounded to @p digits decimals in
 * the general format, or in the exponent format when it rounds to zero.
 * Throws EInvalidOp when the value cannot be rounded (NaN, infinite, or too
 * large for a 64-bit integer once scaled).
 */
std::string FormatResult(double value, std::int32_t digits, char decimalSeparator);

/** General text with 15 significant digits: plain notation for decimal exponents -5 … 14. */
std::string FormatGeneral(double value, char decimalSeparator);

/** Exponent text with @p precision significant digits (2 … 15), such as 4.00E-4. */
std::string FormatExponent(double value, int precision, char decimalSeparator);

/**
 * The shortest text that reads back as exactly @p value, with @p decimalSeparator and no grouping: plain or
 * with an exponent (such as 1.5E-5), whichever is shorter.
 */
std::string FormatShortest(double value, char decimalSeparator);
