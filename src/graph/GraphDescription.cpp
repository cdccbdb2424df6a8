// SPDX-License-Identifier: GPL-3.0-or-later
#include "GraphDescription.h"

#include "FormatResult.h"
#include "Graph.h"

#include <string_view>

namespace {

// Builds the description in one string, front to back: the count of curves, then for each curve
// its colour name and five quantities with their units. Each quantity brings its own leading comma
// and space, so the colour has to be appended before them. Semicolons part the curves and a full
// stop closes the text.
void appendQuantity(std::string &text, std::string_view name, double value, std::string_view unit,
                    char decimalSeparator)
{
    text += ", ";
    text += name;
    text += ' ';
    text += FormatShortest(value, decimalSeparator);
    text += ' ';
    text += unit;
}

} // namespace

std::string GraphDescription(const std::vector<CurveRecord> &curves, char decimalSeparator)
{
    if (curves.empty())
        return "No curves drawn.";
    std::string text = std::to_string(curves.size());
    text += curves.size() == 1 ? " curve drawn: " : " curves drawn: ";
    for (std::size_t i = 0; i < curves.size(); ++i) {
        const CurveRecord &curve = curves[i];
        if (i > 0)
            text += "; ";
        // An index of 6 or more makes at() throw std::out_of_range, whereas RedrawCurve wraps such
        // an index round.
        text += CurveColourNames.at(curve.colourIndex);
        appendQuantity(text, "mass", curve.mass, "kg", decimalSeparator);
        appendQuantity(text, "spring constant", curve.springConstant, "N/m", decimalSeparator);
        appendQuantity(text, "initial stretch", curve.stretch0, "m", decimalSeparator);
        appendQuantity(text, "start time", curve.start, "s", decimalSeparator);
        appendQuantity(text, "end time", curve.end, "s", decimalSeparator);
    }
    text += '.';
    return text;
}
