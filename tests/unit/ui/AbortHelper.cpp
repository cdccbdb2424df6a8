// SPDX-License-Identifier: GPL-3.0-or-later
// Runs Calculate on a mass that is not a number and presses Abort in the
// default error box. The program should end there with exit code 0; getting
// back from the click returns 3 instead.

#include "Springs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    TfSprings window;
    window.show();
    window.edBlocMass->setText(QStringLiteral("abc"));

    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (QAbstractButton *abort = box->button(QMessageBox::Abort)) {
            std::puts("box shown");
            std::fflush(stdout);
            abort->click();
        } else {
            box->reject();
        }
    });
    watcher.start(5);

    QTimer::singleShot(0, &window, [&window] {
        window.btCalc->click();
        QCoreApplication::exit(3);
    });
    return application.exec();
}
