// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

#include <array>

/** The pixel sizes the application icon comes in. */
inline constexpr std::array<int, 8> MainIconSizes = {16, 20, 24, 32, 40, 48, 128, 256};

/** The application icon, MAINICON, with one image per size from the program's resources. */
QIcon MainIcon();
