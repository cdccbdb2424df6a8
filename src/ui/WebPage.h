// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The page around the program in a browser. The page gives the window the
// room a screen gives it on the desktop: the window is fitted to what the
// page shows at start, the page scrolls over the whole window, and a change
// of the device pixel ratio (the browser's zoom) lays it out anew.

#include <QSize>

#include <functional>

class QRect;
class QString;
class QWidget;

/**
 * The smallest size, no more than 8 pixels larger than @p size each way,
 * whose width and height times @p ratio are whole device pixels, so that
 * the browser shows each of the window's pixels on its own device pixels;
 * @p size itself where no such size is that close.
 */
QSize PadToDevicePixels(const QSize &size, double ratio);

/**
 * The largest rectangle inside @p rect, no more than 8 pixels smaller on
 * each side, whose edges times @p ratio are whole device pixels, so that a
 * picture drawn in device pixels from its corner has all its pixels shown;
 * an edge that no such place is that close to stays where it is.
 */
QRect InsideDevicePixels(const QRect &rect, double ratio);

#ifdef Q_OS_WASM
/** What the page shows of itself, in CSS pixels, without its scroll bars. */
QRect PageVisibleArea();

/** Tells the page the window's size (CSS pixels), over which its scroll area always reaches. */
void PublishWindowSize(const QSize &size);

/**
 * Opens @p url, relative to the page, in a new tab beside it; false where
 * the browser refused (pop-ups blocked, a frame not allowed to open them).
 */
bool OpenBesidePage(const QString &url);

/**
 * Opens the document @p name in a new tab: the page's own copy where the
 * page carries one (the page in one file defines quivellaOpenDocument),
 * else the file of that name beside the page; false where the browser
 * refused.
 */
bool OpenPageDocument(const QString &name);

/** Calls @p changed each time the browser's device pixel ratio changes, for as long as @p window lives. */
void WatchDevicePixelRatio(QWidget &window, std::function<void()> changed);
#endif
