// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the application icon as one PNG per size, named <size>.png, into
// the folder given as the only argument. Run by the build.

#include "IconPainter.h"

#include <QDir>
#include <QString>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    for (const int size : MainIconSizes) {
        const QString file = folder.filePath(QStringLiteral("%1.png").arg(size));
        if (!PaintMainIcon(size).save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
