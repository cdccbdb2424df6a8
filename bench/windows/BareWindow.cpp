// SPDX-License-Identifier: GPL-3.0-or-later
// The baseline of the window benchmarks: the least a Qt Widgets program
// shows, a main window with one label, with the program's caption and as
// large as the program's window, so that both put the same number of pixels
// on the screen.

#include "FirstFrame.h"
#include "QuivellaProduct.h"

#include <QLabel>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    return WindowProgramMain(
        argc, argv,
        [] {
            auto *window = new QMainWindow;
            window->setWindowTitle(QStringLiteral(QUIVELLA_WINDOW_CAPTION));
            window->setCentralWidget(new QLabel(QStringLiteral("Damped motion of a vertical spring."), window));
            window->resize(1397, 821);
            return window;
        },
        [](QWidget &) { return true; });
}
