// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The graph's way out of the window: its context menu, with Copy graph
// (the picture) and Copy data (the numbers of the curves drawn since the
// last Clear), the same commands on shortcuts that work anywhere in the
// window, the keyboard's menu key and Shift+F10 and, on a touch screen, a long
// press on the graph to open the menu.
// Everything goes to the clipboard; nothing is written to disk. The menu
// also offers Clear, which the window's tab order leaves out, so that the
// keyboard reaches it too.

#include <QtGlobal>

#include <functional>

class QAction;
class QImage;
class QMenu;
class QPoint;
class QString;
class QWidget;

/**
 * The clipboard format of the PNG that Copy graph offers besides the image
 * itself: Windows programs look for it under the registered format "PNG",
 * others under its MIME type. Qt registers a Windows format of each name it
 * is given.
 */
#ifdef Q_OS_WIN
inline constexpr const char *PngClipboardFormat = "PNG";
#else
inline constexpr const char *PngClipboardFormat = "image/png";
#endif

/** Caption of the context menu's items, as the menu shows them. */
inline constexpr const char *CopyGraphText = "Copy graph";
inline constexpr const char *CopyDataText = "Copy data";
inline constexpr const char *CopyLinkText = "Copy link";
inline constexpr const char *ClearGraphText = "Clear";

/** What a box says, above the browser's reason, when the browser refuses Copy graph. */
inline constexpr const char *CopyRefusedText = "The browser did not let the graph be copied to the clipboard.";

/** The commands of the graph's context menu, owned by the window. */
struct GraphCommands
{
    QAction *copy = nullptr;     // mGraphCopy
    QAction *copyData = nullptr; // mGraphCopyData
    QAction *clear = nullptr;    // mGraphClear
    QAction *copyLink = nullptr; // mGraphCopyLink, in a browser only: a page has an address to pass on
};

/**
 * Gives @p window the commands of the graph's context menu, mGraphCopy
 * (Ctrl+Shift+C), mGraphCopyData (Ctrl+Shift+D, disabled until a curve
 * is drawn) and mGraphClear (no shortcut, as the Clear button has none),
 * in a browser also mGraphCopyLink (no shortcut), for the window to bind to its handlers, and the ways to open
 * the menu: a right-click or a long press on @p graph, the menu key and
 * Shift+F10. Each
 * calls @p openMenu with the point of @p graph where the menu opens.
 */
GraphCommands AddGraphCommands(QWidget &window, QWidget &graph, const std::function<void(const QPoint &)> &openMenu);

/**
 * Opens the graph's context menu mGraph, held in @p menu, at @p globalPos
 * unless it is open; makes it, a child of @p window with @p commands, the
 * first time.
 */
void ShowGraphMenu(QMenu *&menu, QWidget &window, const GraphCommands &commands, const QPoint &globalPos);

/**
 * Puts @p picture on the clipboard as an image: PNG, and the platform's own
 * bitmap format; in a browser, as one PNG. A browser may refuse it (a
 * permission, a page in a frame not allowed to write to the clipboard): then
 * @p refused is called, later, with the browser's reason.
 */
void CopyPictureToClipboard(const QImage &picture, std::function<void(const QString &)> refused = {});

/** Puts @p text on the clipboard as plain text. */
void CopyTextToClipboard(const QString &text);
