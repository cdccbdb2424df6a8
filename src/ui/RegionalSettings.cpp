// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegionalSettings.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>
#include <QString>
#include <QWidget>

#ifdef Q_OS_WIN
#include <QAbstractNativeEventFilter>
#include <QByteArray>

#include <windows.h>

#include <array>
#endif

#include <utility>

namespace {

char32_t firstCodePoint(const QString &symbol)
{
    const QList<uint> codePoints = symbol.toUcs4();
    return codePoints.isEmpty() ? U'\0' : static_cast<char32_t>(codePoints.front());
}

char separatorOf(const QString &symbol, char fallback)
{
    const char32_t codePoint = firstCodePoint(symbol);
    return codePoint == U'\0' ? fallback : AsciiSeparator(codePoint, fallback);
}

NumberFormat numberFormatOfSymbols(const QString &decimalSymbol, const QString &groupSymbol)
{
    return {separatorOf(decimalSymbol, '.'), separatorOf(groupSymbol, ',')};
}

#ifdef Q_OS_WIN

// Qt identifies the user's locale once, at its first use, and keeps asking
// Windows about that one: after the user chose another format (German for
// English, say) it would still give the first one's symbols. Windows itself
// answers for the settings as they are now. A failed call gives no symbol.
QString userLocaleInfo(LCTYPE item)
{
    std::array<wchar_t, 16> symbol{};
    const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, item, symbol.data(), static_cast<int>(symbol.size()));
    // The length counts the terminating null.
    return length > 1 ? QString::fromWCharArray(symbol.data(), length - 1) : QString();
}

// Windows announces a change of regional settings to every top-level window
// with WM_SETTINGCHANGE, which Qt's Windows platform handles for screens and
// themes only and turns into no event; the application's native filters see
// the message first. Every WM_SETTINGCHANGE counts, not only those that name
// the "intl" section: reading two symbols again costs next to nothing, and
// a program that writes the settings itself may announce them with no
// section name at all.
class SettingChangeWatcher final : public QObject, public QAbstractNativeEventFilter
{
public:
    SettingChangeWatcher(QWidget &window, std::function<void()> changed)
        : QObject(&window),
          m_changed(std::move(changed))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr * /*result*/) override
    {
        if (eventType == "windows_generic_MSG" && static_cast<const MSG *>(message)->message == WM_SETTINGCHANGE)
            m_changed();
        // Qt still refreshes its screens and theme from the message.
        return false;
    }

private:
    std::function<void()> m_changed;
};

#else

// A LocaleChange that reaches the application is passed on by QApplication to
// every top-level widget; the window follows it without a handler of its own
// for the event.
class LocaleChangeWatcher final : public QObject
{
public:
    LocaleChangeWatcher(QWidget &window, std::function<void()> changed)
        : QObject(&window),
          m_changed(std::move(changed))
    {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LocaleChange)
            m_changed();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_changed;
};

#endif

} // namespace

NumberFormat NumberFormatOf(const QLocale &locale)
{
    return numberFormatOfSymbols(locale.decimalPoint(), locale.groupSeparator());
}

NumberFormat UserNumberFormat()
{
#ifdef Q_OS_WIN
    return numberFormatOfSymbols(userLocaleInfo(LOCALE_SDECIMAL), userLocaleInfo(LOCALE_STHOUSAND));
#else
    return NumberFormatOf(QLocale::system());
#endif
}

char ListSeparatorFor(char decimalSeparator) { return decimalSeparator == ',' ? ';' : ','; }

char UserListSeparator(char decimalSeparator)
{
#ifdef Q_OS_WIN
    // A separator a CSV field cannot hold unquoted, or none, would make a
    // file that no reader splits as the user's spreadsheet does.
    const QString listSymbol = userLocaleInfo(LOCALE_SLIST);
    if (listSymbol.size() == 1) {
        const char16_t symbol = listSymbol.front().unicode();
        if (symbol > u' ' && symbol < 0x7F && symbol != u'"')
            return static_cast<char>(symbol);
    }
#endif
    return ListSeparatorFor(decimalSeparator);
}

void WatchRegionalSettings(QWidget &window, std::function<void()> changed)
{
    // The watcher is the window's child and goes with it.
#ifdef Q_OS_WIN
    new SettingChangeWatcher(window, std::move(changed));
#else
    new LocaleChangeWatcher(window, std::move(changed));
#endif
}
