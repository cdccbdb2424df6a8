// SPDX-License-Identifier: GPL-3.0-or-later
#include "GraphExport.h"

#include "MessageBox.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QStyleHints>
#include <QTimer>

#ifndef Q_OS_WASM
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#endif

#include <functional>
#include <memory>
#include <utility>

#ifdef Q_OS_WASM
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstddef>
#include <string>
#include <vector>
#endif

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

// A touch screen has no right button: a finger held still on the graph
// opens its menu there, as a long press does elsewhere. Qt turns the touch
// into mouse events from the touch screen, which the watcher follows.
class TouchHoldWatcher final : public QObject
{
public:
    TouchHoldWatcher(QWidget &graph, std::function<void(const QPoint &)> open)
        : QObject(&graph),
          m_open(std::move(open))
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { m_open(m_pressedAt); });
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto *press = static_cast<QMouseEvent *>(event);
            if (fromTouch(*press) && press->button() == Qt::LeftButton) {
                m_pressedAt = press->position().toPoint();
                m_timer.start();
            }
            break;
        }
        case QEvent::MouseMove: {
            const auto *move = static_cast<QMouseEvent *>(event);
            if (m_timer.isActive() && (move->position().toPoint() - m_pressedAt).manhattanLength() >
                                          QGuiApplication::styleHints()->startDragDistance())
                m_timer.stop();
            break;
        }
        case QEvent::MouseButtonRelease:
        case QEvent::Hide:
            m_timer.stop();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static bool fromTouch(const QMouseEvent &event)
    {
        const QPointingDevice *device = event.pointingDevice();
        return device && device->type() == QInputDevice::DeviceType::TouchScreen;
    }

    std::function<void(const QPoint &)> m_open;
    QTimer m_timer;
    QPoint m_pressedAt;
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
    commands.saveGraph = addCommand(window, "mGraphSaveGraph", SaveGraphText, QKeySequence());
    commands.saveData = addCommand(window, "mGraphSaveData", SaveDataText, QKeySequence());
    // There is something to save exactly when there is something to copy.
    commands.saveData->setEnabled(false);
    QObject::connect(commands.copyData, &QAction::enabledChanged, commands.saveData, &QAction::setEnabled);
    commands.clear = new QAction(QString::fromUtf8(ClearGraphText), &window);
    commands.clear->setObjectName(QStringLiteral("mGraphClear"));
#ifdef Q_OS_WASM
    // Enabled with nothing drawn as well: the link then carries the field
    // texts alone, a prepared set of inputs for a class.
    commands.copyLink = new QAction(QString::fromUtf8(CopyLinkText), &window);
    commands.copyLink->setObjectName(QStringLiteral("mGraphCopyLink"));
#endif

    graph.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&graph, &QWidget::customContextMenuRequested, &window, openMenu);
    graph.installEventFilter(new TouchHoldWatcher(graph, openMenu));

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
        // A browser's Copy link, the last of the commands that copy.
        if (commands.copyLink)
            menu->addAction(commands.copyLink);
        menu->addSeparator();
        menu->addActions({commands.saveGraph, commands.saveData});
        // Apart from the commands that copy and save, as it wipes the graph.
        menu->addSeparator();
        menu->addAction(commands.clear);
    }
    // The keyboard can ask more than once for the same menu.
    if (!menu->isVisible())
        menu->popup(globalPos);
}

#ifdef Q_OS_WASM
namespace {

// What to tell the user when the browser refuses the picture. The browser
// answers after the command has returned, so it is kept until then; a later
// Copy graph replaces it.
std::function<void(const QString &)> &copyRefusedHandler()
{
    static std::function<void(const QString &)> handler;
    return handler;
}

void copyRefused(const emscripten::val &error)
{
    QString reason;
    if (error.isString())
        reason = QString::fromStdString(error.as<std::string>());
    else if (!error.isNull() && !error.isUndefined() && error["message"].isString())
        reason = QString::fromStdString(error["message"].as<std::string>());
    if (const auto handler = copyRefusedHandler())
        handler(reason);
}

// The browser's clipboard takes one item with the PNG alone. Qt's browser
// platform would offer each of the image's formats as an item of its own,
// which browsers refuse ("multiple ClipboardItems"), and it says nothing.
void copyPngInBrowser(const QByteArray &png, std::function<void(const QString &)> refused)
{
    copyRefusedHandler() = std::move(refused);
    const emscripten::val refuse = emscripten::val::module_property("quivellaCopyRefused");
    const emscripten::val navigator = emscripten::val::global("navigator");
    const emscripten::val clipboardItem = emscripten::val::global("ClipboardItem");
    if (clipboardItem.isUndefined() || navigator["clipboard"].isUndefined() ||
        navigator["clipboard"]["write"].isUndefined()) {
        copyRefused(emscripten::val("this browser gives a page no way to copy a picture"));
        return;
    }
    // A copy of the bytes, as the program's memory may move.
    const emscripten::val bytes =
        emscripten::val::global("Uint8Array")
            .new_(emscripten::typed_memory_view(static_cast<std::size_t>(png.size()),
                                                reinterpret_cast<const unsigned char *>(png.constData())));
    emscripten::val options = emscripten::val::object();
    options.set("type", "image/png");
    const emscripten::val blob =
        emscripten::val::global("Blob").new_(emscripten::val::array(std::vector{bytes}), options);
    emscripten::val formats = emscripten::val::object();
    formats.set("image/png", blob);
    const emscripten::val item = clipboardItem.new_(formats);
    // Called in the click's or key's own handling, which the browser asks of
    // a page that writes to the clipboard.
    emscripten::val written =
        navigator["clipboard"].call<emscripten::val>("write", emscripten::val::array(std::vector{item}));
    written.call<emscripten::val>("catch", refuse);
}

} // namespace

EMSCRIPTEN_BINDINGS(quivella_clipboard) { emscripten::function("quivellaCopyRefused", &copyRefused); }
#endif

QByteArray PngBytes(const QImage &picture)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

void CopyPictureToClipboard(const QImage &picture, std::function<void(const QString &)> refused)
{
#ifdef Q_OS_WASM
    copyPngInBrowser(PngBytes(picture), std::move(refused));
#else
    Q_UNUSED(refused)
    auto data = std::make_unique<QMimeData>();
    // Qt offers an image as the platform's bitmap (a DIB on Windows, BMP and
    // more on X11 and Wayland) and, except on Windows, as PNG. The PNG is
    // given as well, under the name each platform's programs look for.
    data->setImageData(picture);
    data->setData(QString::fromLatin1(PngClipboardFormat), PngBytes(picture));
    QGuiApplication::clipboard()->setMimeData(data.release());
#endif
}

void CopyTextToClipboard(const QString &text) { QGuiApplication::clipboard()->setText(text); }

QString StartFolder(QStandardPaths::StandardLocation location)
{
    const QString folder = QStandardPaths::writableLocation(location);
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

#ifdef Q_OS_WASM
namespace {

// A page cannot write a file; it offers the bytes as a download, which the
// browser saves where it keeps them or asks the user where to.
void offerDownload(const QByteArray &bytes, const QString &fileName, const char *mimeType)
{
    using emscripten::val;
    // A copy of the bytes, as the program's memory may move.
    const val array =
        val::global("Uint8Array")
            .new_(emscripten::typed_memory_view(static_cast<std::size_t>(bytes.size()),
                                                reinterpret_cast<const unsigned char *>(bytes.constData())));
    val options = val::object();
    options.set("type", mimeType);
    const val blob = val::global("Blob").new_(val::array(std::vector{array}), options);
    const val url = val::global("URL").call<val>("createObjectURL", blob);
    val document = val::global("document");
    val anchor = document.call<val>("createElement", std::string("a"));
    anchor.set("href", url);
    anchor.set("download", fileName.toStdString());
    anchor.set("rel", std::string("noopener"));
    document["body"].call<void>("appendChild", anchor);
    anchor.call<void>("click");
    anchor.call<void>("remove");
    // The browser has taken the bytes by the time the click returns; the
    // address is let go once the download has begun.
    val::global("setTimeout")(val::global("URL")["revokeObjectURL"].call<val>("bind", val::global("URL"), url), 0);
}

} // namespace
#endif

void SaveToFile(QWidget &window, const SaveTarget &target, const QByteArray &bytes, QString &lastFolder)
{
    const QString suggested = QString::fromUtf8(target.suggestedName);
#ifdef Q_OS_WASM
    Q_UNUSED(window)
    Q_UNUSED(lastFolder)
    offerDownload(bytes, suggested, target.mimeType);
#else
    const QString caption = QString::fromUtf8(target.caption);
    const QString folder = lastFolder.isEmpty() ? StartFolder(target.folder) : lastFolder;
    // The system's own dialog where the platform has one; it asks before it
    // lets an existing file be chosen.
    QString path = QFileDialog::getSaveFileName(&window, caption, QDir(folder).filePath(suggested),
                                                QString::fromUtf8(target.filter));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty()) {
        // The dialog asked of the name as typed, not of the one saved.
        path += u'.' + QString::fromUtf8(target.suffix);
        if (QFileInfo::exists(path)) {
            auto *question = new MessageBox(QMessageBox::Warning, caption,
                                            QString::fromUtf8(ReplaceQuestionText).arg(QFileInfo(path).fileName()),
                                            QMessageBox::Yes | QMessageBox::No, &window);
            question->setDefaultButton(QMessageBox::No);
            bool replace = false;
            ShowModal(question,
                      [&replace](QMessageBox::StandardButton button) { replace = button == QMessageBox::Yes; });
            if (!replace)
                return;
        }
    }
    // Written beside the file and put in its place only when whole, so that
    // a failure leaves no file, or the old one, behind.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        ShowMessage(&window, QMessageBox::Critical, caption,
                    QString::fromUtf8(SaveFailedText).arg(QDir::toNativeSeparators(path)) + QStringLiteral("\n\n") +
                        reason);
        return;
    }
    lastFolder = QFileInfo(path).absolutePath();
#endif
}
