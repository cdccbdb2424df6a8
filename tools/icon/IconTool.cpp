// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the application icon as one PNG per size, named <size>.png, into
// the folder given as the first argument, one image for each size that
// follows it. Run by the build, which gives it its list of sizes.

#include "IconPainter.h"

#include <QDir>
#include <QString>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <output folder> <size>...\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        bool isSize = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&isSize);
        if (!isSize || size <= 0) {
            std::fprintf(stderr, "not a size in pixels: %s\n", argv[i]);
            return 2;
        }
        const QString file = folder.filePath(QStringLiteral("%1.png").arg(size));
        if (!PaintMainIcon(size).save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
