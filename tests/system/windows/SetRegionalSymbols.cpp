// SPDX-License-Identifier: GPL-3.0-or-later
// set_regional_symbols DECIMAL GROUPING [LIST]: sets the decimal and grouping
// symbols of the user's regional settings, and the list separator when LIST
// is given, and announces the change to every top-level window, as Control
// Panel does when the user changes them.

#include <windows.h>

#include <cstdio>

namespace {

bool setSymbol(LCTYPE item, const wchar_t *name, const wchar_t *symbol)
{
    if (SetLocaleInfoW(LOCALE_USER_DEFAULT, item, symbol))
        return true;
    std::fprintf(stderr, "set_regional_symbols: SetLocaleInfoW(%ls) failed, error %lu\n", name, GetLastError());
    return false;
}

} // namespace

int wmain(int argc, wchar_t *argv[])
{
    if (argc != 3 && argc != 4) {
        std::fputs("usage: set_regional_symbols DECIMAL GROUPING [LIST]\n", stderr);
        return 2;
    }
    if (!setSymbol(LOCALE_SDECIMAL, L"LOCALE_SDECIMAL", argv[1]) ||
        !setSymbol(LOCALE_STHOUSAND, L"LOCALE_STHOUSAND", argv[2]) ||
        (argc == 4 && !setSymbol(LOCALE_SLIST, L"LOCALE_SLIST", argv[3])))
        return 1;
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
