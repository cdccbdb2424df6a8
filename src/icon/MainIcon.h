// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

/**
 * The application icon, MAINICON: one image per size the build draws, each
 * from the program's resources as ":/icons/MAINICON/<size>.png".
 */
QIcon MainIcon();
