// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a screen reader says of the graph, which it cannot see: how many
// curves are drawn and, for each in the order drawn, its colour and the
// parameters it was drawn with.

#include "CurveTable.h"

#include <string>
#include <vector>

/**
 * The graph's description for @p curves, such as "1 curve drawn: blue, mass
 * 1 kg, spring constant 1 N/m, initial stretch 0.1 m, start time 0 s, end
 * time 10 s." or "No curves drawn."; numbers in their shortest form that
 * reads back as the same double, with @p decimalSeparator and no grouping.
 */
std::string GraphDescription(const std::vector<CurveRecord> &curves, char decimalSeparator);
