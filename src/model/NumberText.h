// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

/** The two separators of the user's regional settings, as ASCII characters. */
struct NumberFormat
{
    char decimalSeparator = '.';
    char thousandSeparator = ',';
};

/**
 * The ASCII character that stands for a locale's separator symbol (a Unicode
 * code point): ASCII symbols stand for themselves, a few well-known others
 * for their nearest ASCII look-alike, anything else for @p fallback.
 */
char AsciiSeparator(char32_t symbol, char fallback);

/**
 * What StrToFloat makes of @p text before converting it: the number in the
 * plain form of std::from_chars ('-' or nothing, digits with a '.' between
 * digits, 'e' with a sign or none and digits), or "inf", "-inf" or "nan".
 * Throws EConvertError as StrToFloat does where the text is no number.
 */
std::string PlainNumber(std::string_view text, const NumberFormat &format);

/**
 * The double that @p text denotes, read with the separators of @p format.
 * Throws EConvertError, whose message quotes the text as given, when the
 * text is not a number.
 */
double StrToFloat(std::string_view text, const NumberFormat &format);
