// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainIcon.h"
#include "QuivellaProduct.h"
#include "Springs.h"

#include <QApplication>

#ifdef Q_OS_WIN
#include <windows.h>

#include <sddl.h>

#include <string>
#endif

#ifdef Q_OS_WASM
#include "BrowserKeyboard.h"
#include "MessageBox.h"

#include <QFontDatabase>

#include <cstdlib>
#endif

#ifdef Q_OS_WIN
// Setup and the uninstaller must not replace or remove a copy that runs, in
// whatever session it runs (another pupil's, a remote desktop's). Windows
// keeps a running program's file from being written, which they test, but
// Wine does not always. So the program also holds, while it runs, a mutex in
// the global namespace named after its folder: "Quivella " and the folder's
// long path in lower case, with / for \ (a kernel object's name holds no
// backslash). Any user may create such a mutex (only file mappings and
// symbolic links there need a privilege), and every user may open it for
// SYNCHRONIZE, so that the copies of several users share it and Setup,
// under any account, finds it. Windows closes it when the process ends.
static void HoldRunningMutex()
{
    std::wstring path(32768, L'\0');
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size())
        return;
    path.resize(length);
    std::wstring full(32768, L'\0');
    length = GetLongPathNameW(path.c_str(), full.data(), static_cast<DWORD>(full.size()));
    if (length != 0 && length < full.size()) {
        full.resize(length);
        path = full;
    }
    const auto slash = path.find_last_of(L'\\');
    if (slash == std::wstring::npos)
        return;
    std::wstring folder = path.substr(0, slash);
    CharLowerBuffW(folder.data(), static_cast<DWORD>(folder.size()));
    for (wchar_t &c : folder) {
        if (c == L'\\')
            c = L'/';
    }
    const std::wstring name = L"Global\\Quivella " + folder;
    // Windows limits an object's name to MAX_PATH characters; a copy deeper
    // down is found by its file alone.
    if (name.size() >= MAX_PATH)
        return;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;0x00100000;;;WD)", SDDL_REVISION_1, &descriptor,
                                                              nullptr))
        return;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    // Deliberately left open: it marks the process as long as it lives.
    CreateMutexExW(&attributes, name.c_str(), 0, SYNCHRONIZE);
    LocalFree(descriptor);
}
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
#ifdef Q_OS_WIN
    HoldRunningMutex();
#endif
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
