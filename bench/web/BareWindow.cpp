// SPDX-License-Identifier: GPL-3.0-or-later
// The baseline of the browser benchmark: the least a Qt Widgets program
// shows in a page, a main window with one label, with the program's caption
// and as large as the program's window at 96 dpi, built with the same Qt and
// options as the program.

#include "QuivellaProduct.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral(QUIVELLA_WINDOW_CAPTION));
    window.setCentralWidget(new QLabel(QStringLiteral("Damped motion of a vertical spring."), &window));
    window.resize(1118, 657);
    // At that size, as the program shows its window; the browser's platform
    // would otherwise fill the page with it.
    window.showNormal();
    return application.exec();
}
