// SPDX-License-Identifier: GPL-3.0-or-later
#include "CurveTable.h"

#include "FormatResult.h"
#include "Graph.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// The labels follow the window's captions and units.
constexpr std::array<std::string_view, CurveTableHeadingRows> Labels = {
    "Colour",
    "Mass of the bloc (kg)",
    "Spring constant (N/m)",
    "Initial spring stretch (m)",
    "Graph start time (s)",
    "Graph end time (s)",
    "Time (s)",
};
constexpr std::string_view StretchColumn = "Spring stretch (m)";

std::string headingValue(const CurveRecord &curve, std::size_t row, char decimalSeparator)
{
    switch (row) {
    case 0:
        return CurveColourNames.at(curve.colourIndex);
    case 1:
        return FormatShortest(curve.mass, decimalSeparator);
    case 2:
        return FormatShortest(curve.springConstant, decimalSeparator);
    case 3:
        return FormatShortest(curve.stretch0, decimalSeparator);
    case 4:
        return FormatShortest(curve.start, decimalSeparator);
    case 5:
        return FormatShortest(curve.end, decimalSeparator);
    default:
        return std::string(StretchColumn);
    }
}

} // namespace

std::string CurveTableText(const std::vector<CurveRecord> &curves, char decimalSeparator)
{
    if (curves.empty())
        return {};
    std::size_t samples = 0;
    for (const CurveRecord &curve : curves)
        samples = std::max({samples, curve.times.size(), curve.stretches.size()});

    std::string text;
    // About 24 characters a number: enough room for most tables at once.
    text.reserve((CurveTableHeadingRows + samples) * curves.size() * 48);
    for (std::size_t row = 0; row < CurveTableHeadingRows + samples; ++row) {
        for (std::size_t c = 0; c < curves.size(); ++c) {
            const CurveRecord &curve = curves[c];
            if (c > 0)
                text += '\t';
            if (row < CurveTableHeadingRows) {
                text += Labels.at(row);
                text += '\t';
                text += headingValue(curve, row, decimalSeparator);
                continue;
            }
            const std::size_t i = row - CurveTableHeadingRows;
            if (i < curve.times.size())
                text += FormatShortest(curve.times[i], decimalSeparator);
            text += '\t';
            if (i < curve.stretches.size())
                text += FormatShortest(curve.stretches[i], decimalSeparator);
        }
        text += '\n';
    }
    return text;
}
