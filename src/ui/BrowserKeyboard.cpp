// SPDX-License-Identifier: GPL-3.0-or-later
#include "BrowserKeyboard.h"

// Says which platform this is.
#include <QtGlobal>

#ifdef Q_OS_WASM
#include <QGuiApplication>
#include <QInputMethodQueryEvent>

#include <emscripten/val.h>

#include <string>

namespace {

// Qt reads the keys from a hidden input of its own in the page's body, which
// it focuses for whatever takes the focus: a tap on a button would bring up
// the keyboard as well. The input is told which keyboard, if any, to show.
// The text keyboard, not the number pad: the edits take signs, an exponent
// and, mistyped, words.
void showKeyboard(bool text)
{
    const emscripten::val children = emscripten::val::global("document")["body"]["children"];
    const int count = children["length"].as<int>();
    for (int i = 0; i < count; ++i) {
        emscripten::val element = children[i];
        if (element["tagName"].as<std::string>() == "INPUT" &&
            element.call<bool>("hasOwnProperty", std::string("data-qinputcontext")))
            element.set("inputMode", std::string(text ? "text" : "none"));
    }
}

} // namespace
#endif

void FollowFocusWithOnScreenKeyboard()
{
#ifdef Q_OS_WASM
    QObject::connect(qGuiApp, &QGuiApplication::focusObjectChanged, qGuiApp, [](QObject *object) {
        bool takesText = false;
        if (object) {
            QInputMethodQueryEvent query(Qt::ImEnabled);
            QCoreApplication::sendEvent(object, &query);
            takesText = query.value(Qt::ImEnabled).toBool();
        }
        showKeyboard(takesText);
    });
#endif
}
