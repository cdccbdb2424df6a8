// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainIcon.h"
#include "QuivellaProduct.h"
#include "Springs.h"

#include <QApplication>

#ifdef Q_OS_WASM
#include "BrowserKeyboard.h"
#include "MessageBox.h"

#include <QFontDatabase>

#include <cstdlib>
#endif

int main(int argc, char *argv[])
{
    // The window scales itself once to the screen's density, as a program
    // aware of the system density does; Qt's own scaling would hide that
    // density behind a device pixel ratio. A user's own choice stands.
    if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING"))
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
#ifdef Q_OS_WIN
    // Qt's Windows platform would make the process aware of each monitor's
    // density; this program follows the system's density once, as its
    // manifest says, so it asks for system awareness (1) instead.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "windows:dpiawareness=1");
#endif

    QApplication application(argc, argv);
#ifdef Q_OS_WASM
    // A browser lends a page no fonts; the layout's face comes with the
    // program.
    for (const char *face : {":/fonts/LiberationSans-Regular.ttf", ":/fonts/LiberationSans-Bold.ttf"}) {
        if (QFontDatabase::addApplicationFont(QString::fromUtf8(face)) < 0)
            qWarning("The embedded face %s could not be loaded", face);
    }
    // The page learns that the program ended (File > Exit) and says so.
    QObject::connect(&application, &QCoreApplication::aboutToQuit, [] { EndProgram(EXIT_SUCCESS); });
    FollowFocusWithOnScreenKeyboard();
#endif
    application.setWindowIcon(MainIcon());
#ifdef Q_OS_LINUX
    // The desktop matches the window to its menu entry by this name: Wayland
    // takes it as the window's app id, Qt 6.5 and later's X11 platform
    // writes it into the window's properties too. On X11 the entry's
    // StartupWMClass names the window's WM_CLASS, which Qt makes of the
    // program's name.
    QGuiApplication::setDesktopFileName(QStringLiteral(QUIVELLA_APP_ID));
#endif
    TfSprings window;
    // The window has the size its layout gives it. The browser's platform
    // would show a main window full screen, filling the page, by default.
    window.showNormal();
    return application.exec();
}
