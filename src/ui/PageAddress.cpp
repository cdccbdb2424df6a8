// SPDX-License-Identifier: GPL-3.0-or-later
#include "PageAddress.h"

#ifdef Q_OS_WASM
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <string>

namespace {

using emscripten::val;

struct FragmentWatch
{
    QPointer<QObject> owner;
    std::function<void(const QString &)> changed;
};

// The one watch of the page: null until WatchPageFragment is first called, then replaced by each
// later call.
std::unique_ptr<FragmentWatch> fragmentWatch;

void fragmentChanged(val)
{
    // The QPointer turns null when the owner is destroyed, so a later hashchange calls nothing.
    if (fragmentWatch && fragmentWatch->owner)
        fragmentWatch->changed(PageFragment());
}

} // namespace

EMSCRIPTEN_BINDINGS(quivella_address) { emscripten::function("quivellaFragmentChanged", &fragmentChanged); }

QString PageAddress() { return QString::fromStdString(val::global("location")["href"].as<std::string>()); }

QString PageFragment()
{
    const QString hash = QString::fromStdString(val::global("location")["hash"].as<std::string>());
    // A hash of "#a=1" gives "a=1"; an empty one stays empty.
    return hash.startsWith(u'#') ? hash.mid(1) : hash;
}

void WatchPageFragment(QObject &owner, std::function<void(const QString &)> changed)
{
    // Taken before the assignment below fills the pointer. The listener looks up the current watch
    // at each event, so one registration serves every later call.
    const bool first = !fragmentWatch;
    fragmentWatch = std::make_unique<FragmentWatch>(FragmentWatch{&owner, std::move(changed)});
    if (first)
        val::global("window").call<void>("addEventListener", std::string("hashchange"),
                                         val::module_property("quivellaFragmentChanged"));
}
#endif
