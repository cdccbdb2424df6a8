// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

/**
 * Reads the main window's input edits into the parameters and checks them.
 * Calculation mode (@p CalcMode true) reads mass, spring constant, initial
 * stretch and calculation time; graph mode reads the graph start and end
 * times instead of the calculation time. Each value is stored as soon as its
 * edit is read, before any check. The first check that fails moves the focus
 * to its edit, shows the "Invalid parameters" box and leaves its message in
 * @p ErrorMessage, which is empty exactly when every check passed.
 * A text that is not a number throws EConvertError; a NaN met at a check
 * throws EInvalidOp.
 */
void ReadParameters(double &BlocMass, double &SpringConstant, double &SpringStretch0, double &CalcTime,
                    double &GraphTimeStart, double &GraphTimeEnd, bool CalcMode, QString &ErrorMessage);
