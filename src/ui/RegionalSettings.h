// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The decimal and grouping symbols of the user's regional settings, and the
// announcement that they changed. Each system keeps them in its own place:
// Linux in the locale of the environment, which Qt reads, a change reaching
// the windows as Qt's LocaleChange event; Windows in the user's regional
// settings, a change of which it broadcasts to every top-level window.

#include "NumberText.h"

#include <functional>

class QLocale;
class QWidget;

/** The separators of @p locale as the number texts use them, ASCII only. */
NumberFormat NumberFormatOf(const QLocale &locale);

/** The separators of the user's regional settings as they stand now. */
NumberFormat UserNumberFormat();

/**
 * The separator between the cells of a CSV file that a spreadsheet opens
 * into columns where the decimal symbol is @p decimalSeparator: `;` beside
 * a decimal comma, else `,`.
 */
char ListSeparatorFor(char decimalSeparator);

/**
 * The separator between the cells of a CSV file for the user's regional
 * settings as they stand now, with @p decimalSeparator their decimal symbol:
 * on Windows the list separator Excel reads CSV files with, where it is one
 * ASCII character; otherwise ListSeparatorFor.
 */
char UserListSeparator(char decimalSeparator);

/**
 * Calls @p changed each time the system announces that the regional
 * settings changed, for as long as @p window lives.
 */
void WatchRegionalSettings(QWidget &window, std::function<void()> changed);
