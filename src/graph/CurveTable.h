// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The numbers of the curves on the graph as a table that a spreadsheet
// pastes into columns: text with a tab between cells and a line feed after
// each row, two columns for each curve, side by side in the order drawn.

#include "SpringModel.h"

#include <cstddef>
#include <string>
#include <vector>

/** One curve as it was drawn: its colour, the parameters it was drawn with and its samples. */
struct CurveRecord
{
    std::size_t colourIndex = 0; // into CurveColours
    double mass = 0.0;           // kg
    double springConstant = 0.0; // N/m
    double stretch0 = 0.0;       // m
    double start = 0.0;          // s, graph start time
    double end = 0.0;            // s, graph end time
    TArray times;                // s
    TArray stretches;            // m
};

/** Rows above the samples: colour, the five parameters, and the names of the two columns. */
inline constexpr std::size_t CurveTableHeadingRows = 7;

/**
 * The table of @p curves: for each, label and value of its colour, mass,
 * spring constant, initial stretch, graph start and end time, then a row
 * that names its columns, time and stretch, then one row per sample. A
 * curve with fewer samples than another leaves its cells below them empty.
 * Numbers are in their shortest form that reads back as the same double,
 * with @p decimalSeparator and no grouping.
 */
std::string CurveTableText(const std::vector<CurveRecord> &curves, char decimalSeparator);
