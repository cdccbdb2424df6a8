// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the window's stored layout as JSON to the file its argument names,
// so that the end-to-end tests find each control where the program puts it
// rather than in a copy of the layout of their own.

#include "SpringsLayout.h"

#include <QByteArray>
#include <QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fputs("usage: quivella_layout_file FILE\n", stderr);
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    const QByteArray json = StoredLayoutJson();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(json) != json.size() || !file.flush()) {
        std::fprintf(stderr, "quivella_layout_file: cannot write %s: %s\n", argv[1], qPrintable(file.errorString()));
        return 1;
    }
    return 0;
}
