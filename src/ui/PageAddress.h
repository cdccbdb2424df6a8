// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The page's own address in a browser, from which a comparison is handed on
// as a link (ComparisonLink): the address it has, whether served, opened
// from disk or shown in another site's frame, and its fragment, at start and
// each time it changes.

#include <QtGlobal>

#ifdef Q_OS_WASM
#include <functional>

class QObject;
class QString;

/** The page's address as the browser shows it (location.href), fragment included. */
QString PageAddress();

/** The page's fragment (location.hash) without its "#"; empty where it has none. */
QString PageFragment();

/** Calls @p changed with the new fragment each time the page's fragment changes, while @p owner lives. */
void WatchPageFragment(QObject &owner, std::function<void(const QString &)> changed);
#endif
