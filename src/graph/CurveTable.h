// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The numbers of the curves on the graph as one table of cells, two columns
// for each curve, side by side in the order drawn. The clipboard takes it as
// text with a tab between cells and a line feed after each row, which a
// spreadsheet pastes into columns; a file takes it as CSV.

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

/** Rows of cells, each row as wide as the others. */
using CellTable = std::vector<std::vector<std::string>>;

/**
 * The table of @p curves: for each, label and value of its colour, mass,
 * spring constant, initial stretch, graph start and end time, then a row
 * that names its columns, time and stretch, then one row per sample. A
 * curve with fewer samples than another leaves its cells below them empty.
 * Numbers are in their shortest form that reads back as the same double,
 * with @p decimalSeparator and no grouping. No curves give no rows.
 */
CellTable CurveTableCells(const std::vector<CurveRecord> &curves, char decimalSeparator);

/** The table of @p curves (see CurveTableCells) as text: a tab between cells, a line feed after each row. */
std::string CurveTableText(const std::vector<CurveRecord> &curves, char decimalSeparator);

/**
 * The table of @p curves (see CurveTableCells) as a CSV file's bytes, which
 * spreadsheets open into the same cells: UTF-8 with a byte-order mark (Excel
 * reads UTF-8 only with it), @p separator between cells, CR LF after each
 * row, cells quoted as CsvField says.
 */
std::string CurveTableCsv(const std::vector<CurveRecord> &curves, char decimalSeparator, char separator);

/**
 * @p cell as a CSV field between @p separator: quoted, its quotes doubled,
 * where a reader would otherwise split or trim it. That is where it holds the
 * separator, a quote, CR or LF, or begins or ends with a blank, and also
 * where it holds a comma, a semicolon or a tab: LibreOffice's import dialog
 * splits at all three until the user chooses, so a decimal comma in a file
 * with semicolons is quoted.
 */
std::string CsvField(const std::string &cell, char separator);
