// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The frame a window manager puts around the main window. Windows knows it
// before a window is shown; on X11 the window manager draws it, and tells
// it only when asked or once the window is mapped; under Wayland the
// compositor places the window itself.

#include <QMargins>

#include <functional>
#include <optional>

class QWidget;

/**
 * The frame the window manager will put around @p window, asked of it
 * before the window is mapped (_NET_REQUEST_FRAME_EXTENTS on X11), in the
 * window's pixels; nothing where the platform is not X11 or the window
 * manager does not answer in time. @p window must have its native window.
 */
std::optional<QMargins> AskWindowManagerForFrame(QWidget &window);

/**
 * Calls @p framed once with the frame around @p window when the window
 * manager has framed it after mapping with another frame than @p counted,
 * on X11; does nothing on other platforms, where the frame is known before.
 */
void WhenFramedOtherwise(QWidget &window, const QMargins &counted, std::function<void(const QMargins &)> framed);
