// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A CSV file read as RFC 4180 says: what the tests compare a saved table
// with, independent of the program's own writer.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

/**
 * The rows of cells of the CSV file @p bytes, UTF-8 after a byte-order mark,
 * cells split at @p separator, each row ended by CR LF; nothing, with the
 * reason in @p problem, where the file does not keep to that.
 */
inline std::optional<QList<QStringList>> ReadCsv(const QByteArray &bytes, char separator, QString &problem)
{
    const QByteArray bom("\xEF\xBB\xBF");
    if (!bytes.startsWith(bom)) {
        problem = QStringLiteral("no byte-order mark");
        return std::nullopt;
    }
    const QString text = QString::fromUtf8(bytes.mid(bom.size()));
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool inQuotes = false;
    bool wasQuoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                cell += c;
                ++i;
            } else if (c == u'"') {
                inQuotes = false;
            } else {
                cell += c;
            }
        } else if (c == u'"' && cell.isEmpty() && !wasQuoted) {
            inQuotes = wasQuoted = true;
        } else if (c == QChar::fromLatin1(separator)) {
            row.append(std::exchange(cell, {}));
            wasQuoted = false;
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            row.append(std::exchange(cell, {}));
            rows.append(std::exchange(row, {}));
            wasQuoted = false;
            ++i;
        } else if (c == u'\r' || c == u'\n' || c == u'"' || wasQuoted) {
            problem = QStringLiteral("a lone CR, LF or quote, or text after a quoted cell, at character %1").arg(i);
            return std::nullopt;
        } else {
            cell += c;
        }
    }
    if (inQuotes || !cell.isEmpty() || !row.isEmpty()) {
        problem = QStringLiteral("the last row does not end with CR LF");
        return std::nullopt;
    }
    return rows;
}
