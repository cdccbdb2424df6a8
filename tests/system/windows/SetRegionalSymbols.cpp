// SPDX-License-Identifier: GPL-3.0-or-later
// set_regional_symbols DECIMAL GROUPING: sets the decimal and grouping
// symbols of the user's regional settings and announces the change to every
// top-level window, as Control Panel does when the user changes them.

#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t *argv[])
{
    if (argc != 3) {
        std::fputs("usage: set_regional_symbols DECIMAL GROUPING\n", stderr);
        return 2;
    }
    if (!SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, argv[1])) {
        std::fprintf(stderr, "set_regional_symbols: SetLocaleInfoW(LOCALE_SDECIMAL) failed, error %lu\n",
                     GetLastError());
        return 1;
    }
    if (!SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, argv[2])) {
        std::fprintf(stderr, "set_regional_symbols: SetLocaleInfoW(LOCALE_STHOUSAND) failed, error %lu\n",
                     GetLastError());
        return 1;
    }
    // Control Panel names the section of the settings that changed; a window
    // that does not answer within the time is left behind, as Windows does.
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"), SMTO_ABORTIFHUNG,
                             5000, &answer)) {
        std::fprintf(stderr, "set_regional_symbols: the WM_SETTINGCHANGE broadcast failed, error %lu\n",
                     GetLastError());
        return 1;
    }
    return 0;
}
