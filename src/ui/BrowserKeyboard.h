// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

/**
 * In a browser, brings up the on-screen keyboard of a touch screen, the text
 * keyboard, for a widget that takes text when it takes the focus, and keeps
 * it down for any other (a button, a result). Does nothing elsewhere.
 */
void FollowFocusWithOnScreenKeyboard();
