// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The "Invalid parameters" box as the user reads it: its title and every
// message it can show, one for each check of the edits. The tests spell the
// texts out instead of taking them from the program, so that a changed text
// fails them; a message added to the program belongs here too.

#include <QString>
#include <QStringList>

inline const QString InvalidParameters = QStringLiteral("Invalid parameters");

inline const QStringList InvalidParametersMessages = {
    QStringLiteral("Bloc mass missing or invalid!"),
    QStringLiteral("Spring constant missing or invalid!"),
    QStringLiteral("Calculation time missing or invalid!"),
    QStringLiteral("Graph start time missing or invalid!"),
    QStringLiteral("Graph end time missing or invalid!"),
    QStringLiteral("The graph end time must be greater than the graph start time!"),
};
