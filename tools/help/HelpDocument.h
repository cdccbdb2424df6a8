// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>

/**
 * Replaces every {{name}} in @p text by its value in @p values; the names
 * that have no value are added to @p unknown and left in place.
 */
QString FillPlaceholders(const QString &text, const QHash<QString, QString> &values, QStringList &unknown);

/**
 * Lays out the HTML @p html on A4 pages and writes them to the PDF file
 * @p fileName, dated @p created (in UTC, to the second). The pictures stand
 * for the images the HTML refers to by their keys. Returns false with
 * @p error set when the file cannot be written, or when some of the text
 * would not be set in the face it asks for (see FaceProblems()).
 */
bool WriteHelpPdf(const QString &html, const QHash<QString, QImage> &pictures, const QString &title,
                  const QDateTime &created, const QString &fileName, QString &error);
