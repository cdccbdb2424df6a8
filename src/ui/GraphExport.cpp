// SPDX-License-Identifier: GPL-3.0-or-later
#include "GraphExport.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>

#include <functional>
#include <memory>
#include <utility>

namespace {

// A keyboard's request for a context menu goes to the widget with the
// focus, which is never the graph: an edit would show its own menu. Within
// the window the request opens the graph's menu instead. The mouse's
// requests are left alone, so a right-click on an edit still shows the
// edit's menu.
class KeyboardMenuWatcher final : public QObject
{
public:
    KeyboardMenuWatcher(QWidget &window, std::function<void()> open)
        : QObject(&window),
          m_window(window),
          m_open(std::move(open))
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ContextMenu ||
            static_cast<QContextMenuEvent *>(event)->reason() != QContextMenuEvent::Keyboard)
            return QObject::eventFilter(watched, event);
        // The graph's own menu and other popups are windows of their own.
        const auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || widget->window() != &m_window)
            return QObject::eventFilter(watched, event);
        m_open();
        return true;
    }

private:
    QWidget &m_window;
    std::function<void()> m_open;
};

QAction *addCommand(QWidget &window, const char *name, const char *text, const QKeySequence &shortcut)
{
    auto *action = new QAction(QString::fromUtf8(text), &window);
    action->setObjectName(QString::fromUtf8(name));
    action->setShortcut(shortcut);
    // The window's own, so the shortcut works wherever the focus is in it,
    // and not only while the menu is open.
    window.addAction(action);
    return action;
}

} // namespace

GraphCommands AddGraphCommands(QWidget &window, QWidget &graph, const std::function<void(const QPoint &)> &openMenu)
{
    GraphCommands commands;
    commands.copy = addCommand(window, "mGraphCopy", CopyGraphText, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    commands.copyData =
        addCommand(window, "mGraphCopyData", CopyDataText, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    commands.copyData->setEnabled(false);
    commands.clear = new QAction(QString::fromUtf8(ClearGraphText), &window);
    commands.clear->setObjectName(QStringLiteral("mGraphClear"));

    graph.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&graph, &QWidget::customContextMenuRequested, &window, openMenu);

    // From the keyboard the menu opens at the graph's top-left corner. Some
    // platforms turn the menu key into a request for a context menu as well
    // as a key, Windows does so with Shift+F10 too: each way reaches the
    // same handler, which opens the menu once.
    const auto openAtGraph = [openMenu] { openMenu(QPoint(0, 0)); };
    auto *keyboardMenu = new QAction(&window);
    keyboardMenu->setObjectName(QStringLiteral("mGraphKeyboard"));
    keyboardMenu->setShortcuts({QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)});
    window.addAction(keyboardMenu);
    QObject::connect(keyboardMenu, &QAction::triggered, &window, openAtGraph);
    auto *watcher = new KeyboardMenuWatcher(window, openAtGraph);
    window.installEventFilter(watcher);
    for (QWidget *widget : window.findChildren<QWidget *>())
        widget->installEventFilter(watcher);
    return commands;
}

void ShowGraphMenu(QMenu *&menu, QWidget &window, const GraphCommands &commands, const QPoint &globalPos)
{
    if (!menu) {
        // Made when first asked for, not with the window: a menu would add
        // to the time the window takes to show, which the graph's commands
        // do not need.
        menu = new QMenu(&window);
        menu->setObjectName(QStringLiteral("mGraph"));
        menu->addActions({commands.copy, commands.copyData});
        // Apart from the commands that copy, as it wipes the graph.
        menu->addSeparator();
        menu->addAction(commands.clear);
    }
    // The keyboard can ask more than once for the same menu.
    if (!menu->isVisible())
        menu->popup(globalPos);
}

void CopyPictureToClipboard(const QImage &picture)
{
    auto data = std::make_unique<QMimeData>();
    // Qt offers an image as the platform's bitmap (a DIB on Windows, BMP and
    // more on X11 and Wayland) and, except on Windows, as PNG. The PNG is
    // given as well, under the name each platform's programs look for.
    data->setImageData(picture);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    data->setData(QString::fromLatin1(PngClipboardFormat), png);
    QGuiApplication::clipboard()->setMimeData(data.release());
}

void CopyTextToClipboard(const QString &text) { QGuiApplication::clipboard()->setText(text); }
