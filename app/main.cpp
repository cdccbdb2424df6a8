// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainIcon.h"
#include "Springs.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The window scales itself once to the screen's density, as a program
    // aware of the system density does; Qt's own scaling would hide that
    // density behind a device pixel ratio. A user's own choice stands.
    if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING"))
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");

    QApplication application(argc, argv);
    application.setWindowIcon(MainIcon());
    TfSprings window;
    window.show();
    return application.exec();
}
