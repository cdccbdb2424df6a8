// SPDX-License-Identifier: GPL-3.0-or-later
#include "Faces.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QStringDecoder>
#include <QTextLayout>
#include <QtEndian>

#include <optional>

namespace {

quint16 bigEndian16(const QByteArray &table, qsizetype at)
{
    if (at < 0 || at + 2 > table.size())
        return 0;
    return qFromBigEndian<quint16>(table.constData() + at);
}

struct FaceStyle
{
    bool bold = false;
    bool italic = false;
};

bool wantsBold(const QFont &font) { return font.weight() >= QFont::DemiBold; }

bool wantsItalic(const QFont &font) { return font.style() != QFont::StyleNormal; }

QString wantedFamily(const QFont &font)
{
    const QStringList families = font.families();
    return families.isEmpty() ? font.family() : families.first();
}

// The style of the face itself, from its own tables rather than from what
// Qt was asked for: the 'head' table's style bits, the OS/2 table's weight
// class and its italic and oblique bits. A face that Qt slants or thickens
// for want of the real one keeps the bits of its upright, regular self.
FaceStyle styleOf(const QRawFont &face)
{
    const QByteArray head = face.fontTable("head");
    const QByteArray os2 = face.fontTable("OS/2");
    const quint16 macStyle = bigEndian16(head, 44);
    const quint16 weightClass = bigEndian16(os2, 4);
    const quint16 selection = bigEndian16(os2, 62);
    return {(macStyle & 0x1) != 0 || weightClass >= 600, (macStyle & 0x2) != 0 || (selection & 0x201) != 0};
}

// The face's full name from its 'name' table ("DejaVu Sans Oblique"), in
// the Windows platform's UTF-16 where it has one, else the Macintosh one's
// Roman; its family where it has neither.
QString fullName(const QRawFont &face)
{
    constexpr quint16 FullNameId = 4;
    const QByteArray names = face.fontTable("name");
    const quint16 count = bigEndian16(names, 2);
    const quint16 storage = bigEndian16(names, 4);
    QString roman;
    for (quint16 i = 0; i < count; ++i) {
        const qsizetype record = 6 + 12 * qsizetype(i);
        const quint16 platform = bigEndian16(names, record);
        const quint16 encoding = bigEndian16(names, record + 2);
        const QByteArray text =
            names.mid(qsizetype(storage) + bigEndian16(names, record + 10), bigEndian16(names, record + 8));
        if (bigEndian16(names, record + 6) != FullNameId)
            continue;
        if (platform == 3 && (encoding == 1 || encoding == 10))
            return QStringDecoder(QStringDecoder::Utf16BE).decode(text);
        if (platform == 1 && encoding == 0 && roman.isEmpty())
            roman = QString::fromLatin1(text);
    }
    return roman.isEmpty() ? face.familyName() : roman;
}

QString sample(const QString &text)
{
    constexpr qsizetype Longest = 40;
    const QString simple = text.simplified();
    return simple.size() <= Longest ? simple : simple.left(Longest) + QStringLiteral("...");
}

// The face asked for as a reader names it: "DejaVu Sans Bold Italic".
QString wantedFaceName(const QFont &font)
{
    const bool bold = wantsBold(font);
    const bool italic = wantsItalic(font);
    if (!bold && !italic)
        return wantedFamily(font) + QStringLiteral(" Regular");
    return wantedFamily(font) + (bold ? QStringLiteral(" Bold") : QString()) +
           (italic ? QStringLiteral(" Italic") : QString());
}

struct Problem
{
    QString wanted;
    QString used;
    QString message;
};

std::optional<Problem> problemOf(const QFont &wanted, const QString &text, const QList<QGlyphRun> &runs)
{
    const QString family = wantedFamily(wanted);
    for (const QGlyphRun &run : runs) {
        const QRawFont face = run.rawFont();
        const FaceStyle style = styleOf(face);
        const bool sameFamily = face.familyName().compare(family, Qt::CaseInsensitive) == 0;
        if (sameFamily && style.bold == wantsBold(wanted) && style.italic == wantsItalic(wanted))
            continue;
        const QString wantedName = wantedFaceName(wanted);
        const QString used = fullName(face);
        QString message;
        if (sameFamily || !QFontDatabase::hasFamily(family)) {
            message = QStringLiteral("no face %1 is installed: Qt would set \"%2\" in %3 instead")
                          .arg(wantedName, sample(text), used);
        } else {
            message = QStringLiteral("%1 lacks characters of \"%2\": Qt would take them from %3")
                          .arg(wantedName, sample(text), used);
        }
        return Problem{wantedName, used, message};
    }
    return std::nullopt;
}

} // namespace

QStringList FaceProblems(const QList<SetText> &texts, QPaintDevice *device)
{
    QStringList problems;
    QStringList seen;
    for (const SetText &set : texts) {
        QTextLayout layout(set.text, set.font, device);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            line.setLineWidth(1e6);
        layout.endLayout();
        const std::optional<Problem> problem = problemOf(set.font, set.text, layout.glyphRuns());
        if (!problem)
            continue;
        const QString key = problem->wanted + u'\n' + problem->used;
        if (!seen.contains(key)) {
            seen.append(key);
            problems.append(problem->message);
        }
    }
    return problems;
}
