// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// DecimalFromChars stands in for std::from_chars where the standard library
// has no floating-point reading, so where it has one the two must read every
// text alike: the same double to the bit, the same error, the same end, and
// the value left alone where the reading fails. Used by the model tests and
// by the fuzzer, which has no Qt, so this header has none either.

#include "DecimalFromChars.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <string_view>

/** Both readings of one text. */
struct FromCharsComparison
{
    /** Stands in the value that a failed reading must leave as it was. */
    static constexpr double Untouched = 271.828;

    const char *first = nullptr;
    std::from_chars_result standard{};
    double standardValue = Untouched;
    std::from_chars_result decimal{};
    double decimalValue = Untouched;

    bool same() const
    {
        return standard.ec == decimal.ec && standard.ptr == decimal.ptr &&
               std::bit_cast<std::uint64_t>(standardValue) == std::bit_cast<std::uint64_t>(decimalValue);
    }
};

inline FromCharsComparison compareFromChars(std::string_view text)
{
    FromCharsComparison result;
    result.first = text.data();
    const char *last = result.first + text.size();
    result.standard = std::from_chars(result.first, last, result.standardValue);
    result.decimal = DecimalFromChars(result.first, last, result.decimalValue);
    return result;
}
