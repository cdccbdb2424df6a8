// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <charconv>
#include <string>

/**
 * @p value with @p decimals digits after a point, whatever the process's
 * locale: a benchmark that starts Qt runs under the user's regional
 * settings, and printf would then write a comma into the figures.
 */
inline std::string FixedText(double value, int decimals, bool withSign = false)
{
    char buffer[64];
    char *first = buffer;
    if (withSign && !(value < 0.0))
        *first++ = '+';
    const auto end = std::to_chars(first, buffer + sizeof buffer, value, std::chars_format::fixed, decimals).ptr;
    return std::string(buffer, end);
}
