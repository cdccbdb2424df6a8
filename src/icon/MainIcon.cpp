// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainIcon.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

QIcon MainIcon()
{
    // The sizes are those the build drew and embedded (src/icon/CMakeLists.txt),
    // each image named by its size, so that a size added there needs nothing here.
    QIcon icon;
    const QDir images(QStringLiteral(":/icons/MAINICON"));
    for (const QFileInfo &image : images.entryInfoList({QStringLiteral("*.png")}, QDir::Files)) {
        bool isSize = false;
        const int size = image.completeBaseName().toInt(&isSize);
        if (isSize && size > 0)
            icon.addFile(image.filePath(), QSize(size, size));
    }
    return icon;
}
