// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The graph's way out of the window: its context menu, with Copy graph
// (the picture) and Copy data (the numbers of the curves drawn since the
// last Clear), the same commands on shortcuts that work anywhere in the
// window, and the keyboard's menu key and Shift+F10 to open the menu.
// Everything goes to the clipboard; nothing is written to disk.

#include <QtGlobal>

class QImage;
class QPoint;
class QString;
class TfSprings;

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

/**
 * Gives @p window the commands of the graph's context menu, mGraphCopy
 * (Ctrl+Shift+C) and mGraphCopyData (Ctrl+Shift+D, disabled until a curve
 * is drawn), bound to its handlers, and the ways to open the menu: a
 * right-click on the graph, the menu key and Shift+F10.
 */
void AddGraphMenu(TfSprings &window);

/** Opens the graph's context menu mGraph at @p globalPos, unless it is open; makes it the first time. */
void ShowGraphMenu(TfSprings &window, const QPoint &globalPos);

/** Puts @p picture on the clipboard as an image: PNG, and the platform's own bitmap format. */
void CopyPictureToClipboard(const QImage &picture);

/** Puts @p text on the clipboard as plain text. */
void CopyTextToClipboard(const QString &text);
