// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The help document must come out the same on every machine of a release.
// Where a face it asks for is not installed, Qt quietly draws in another
// one (or slants the upright face for italics), and where a face lacks a
// character it borrows the glyph from any face that has it: the pages then
// follow the fonts of the machine that made them. These functions find
// such text so that the tool can refuse to make the document instead.

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

class QPaintDevice;

/** A text and the font it is set in. */
struct SetText
{
    QFont font;
    QString text;
};

/**
 * What of @p texts, laid out for @p device (the screen where null), Qt
 * would not set in the face its font asks for (the first of its families,
 * bold or not, upright or italic): a face that is not installed, or one
 * that lacks some of the characters. One message for each face asked for
 * and face used instead; empty when every text is set as asked.
 */
QStringList FaceProblems(const QList<SetText> &texts, QPaintDevice *device = nullptr);
