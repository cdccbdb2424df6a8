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
// This heads the second column of a curve's pair, on the same row as the label "Time (s)".
constexpr std::string_view StretchColumn = "Spring stretch (m)";

// Gives the right-hand cell of a heading row. The case numbers follow the order of Labels, so a
// label added, removed or moved there needs the same change here; the default case serves the last
// row.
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

// Joins the cells of @p table with @p separator and ends each row with @p rowEnd.
template<typename Field>
std::string joined(const CellTable &table, char separator, std::string_view rowEnd, Field field)
{
    std::string text;
    // One byte per cell is counted for its separator, one more than a row uses. Quoting can still
    // lengthen cells, so the sum only saves reallocations and does not limit the text.
    std::size_t size = 0;
    for (const auto &row : table)
        for (const std::string &cell : row)
            size += cell.size() + 1;
    text.reserve(size + table.size() * rowEnd.size());
    for (const auto &row : table) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0)
                text += separator;
            // The caller's field function decides how a cell is written: unchanged for the
            // tab-separated text, quoted where needed for CSV.
            text += field(row[c]);
        }
        text += rowEnd;
    }
    return text;
}

} // namespace

CellTable CurveTableCells(const std::vector<CurveRecord> &curves, char decimalSeparator)
{
    std::size_t samples = 0;
    // The longest list of any curve sets the number of sample rows; times and stretches are
    // measured separately, as their lengths may differ.
    for (const CurveRecord &curve : curves)
        samples = std::max({samples, curve.times.size(), curve.stretches.size()});

    // Without curves there are no rows, not even headings. Two curves with 3 and 5 samples give
    // the heading rows plus 5, each row four cells wide.
    CellTable table(curves.empty() ? 0 : CurveTableHeadingRows + samples);
    for (std::size_t row = 0; row < table.size(); ++row) {
        std::vector<std::string> &cells = table[row];
        cells.reserve(2 * curves.size());
        for (const CurveRecord &curve : curves) {
            if (row < CurveTableHeadingRows) {
                cells.emplace_back(Labels.at(row));
                cells.push_back(headingValue(curve, row, decimalSeparator));
                continue;
            }
            const std::size_t i = row - CurveTableHeadingRows;
            // A curve that has run out of samples still adds its two cells, empty, so that the
            // curves to its right stay in their columns.
            cells.push_back(i < curve.times.size() ? FormatShortest(curve.times[i], decimalSeparator) : std::string());
            cells.push_back(i < curve.stretches.size() ? FormatShortest(curve.stretches[i], decimalSeparator)
                                                       : std::string());
        }
    }
    return table;
}

std::string CurveTableText(const std::vector<CurveRecord> &curves, char decimalSeparator)
{
    // No cell holds a tab or a line feed, so none needs quoting.
    return joined(CurveTableCells(curves, decimalSeparator), '\t', "\n",
                  [](const std::string &cell) -> const std::string & { return cell; });
}

std::string CsvField(const std::string &cell, char separator)
{
    // Comma, semicolon and tab call for quotes whichever separator is in use: 0,5 is quoted even
    // between semicolons.
    const bool quoted =
        cell.find_first_of(std::string{separator, '"', '\r', '\n', ',', ';', '\t'}) != std::string::npos ||
        (!cell.empty() && (cell.front() == ' ' || cell.front() == '\t' || cell.back() == ' ' || cell.back() == '\t'));
    if (!quoted)
        return cell;
    std::string field = "\"";
    for (const char c : cell) {
        // A quote inside the field is doubled: a"b becomes "a""b".
        if (c == '"')
            field += '"';
        field += c;
    }
    field += '"';
    return field;
}

std::string CurveTableCsv(const std::vector<CurveRecord> &curves, char decimalSeparator, char separator)
{
    // The UTF-8 byte order mark stands once, before the first field and outside any quoting; with
    // no curves it is the whole result.
    return "\xEF\xBB\xBF" + joined(CurveTableCells(curves, decimalSeparator), separator, "\r\n",
                                   [separator](const std::string &cell) { return CsvField(cell, separator); });
}
