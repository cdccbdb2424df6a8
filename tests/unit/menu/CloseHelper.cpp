// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the program's window as the program does and closes it in one of
// two ways, optionally after drawing a curve:
//   exit    File > Exit
//   frame   the close request a window frame sends
// with "-after-draw" appended to draw first. Prints "event loop returned"
// once the event loop is over and returns its result. Any box shown on the
// way is a question the program should not ask: it prints "box shown" and
// ends with exit code 4.

#include "MainIcon.h"
#include "Springs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    application.setWindowIcon(MainIcon());
    TfSprings window;
    window.show();

    const QString how = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const bool draw = how.endsWith(QStringLiteral("-after-draw"));
    const bool byMenu = how.startsWith(QStringLiteral("exit"));

    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [] {
        if (QApplication::activeModalWidget()) {
            std::puts("box shown");
            std::fflush(stdout);
            std::_Exit(4);
        }
    });
    watcher.start(5);

    QTimer::singleShot(0, &window, [&window, draw, byMenu] {
        if (draw) {
            window.edBlocMass->setText(QStringLiteral("1"));
            window.edSpringConstant->setText(QStringLiteral("1"));
            window.edSpringStretch0->setText(QStringLiteral("0.1"));
            window.btDraw->click();
            if (window.CurveIndex != 0) {
                std::puts("no curve drawn");
                std::fflush(stdout);
                std::_Exit(5);
            }
        }
        if (byMenu) {
            window.mFileExit->trigger();
        } else {
            // What the platform delivers when the frame's close button is pressed.
            QCloseEvent close;
            QApplication::sendEvent(window.windowHandle(), &close);
        }
    });
    const int result = application.exec();
    std::puts("event loop returned");
    std::fflush(stdout);
    return result;
}
