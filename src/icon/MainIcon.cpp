// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainIcon.h"

#include "MainIconSizes.h"

#include <QString>

// Gathers one PNG resource per entry of MainIconSizes into a single icon, size by size.
QIcon MainIcon()
{
    QIcon icon;
    for (const int size : MainIconSizes)
        icon.addFile(QStringLiteral(":/icons/MAINICON/%1.png").arg(size), QSize(size, size));
    return icon;
}
