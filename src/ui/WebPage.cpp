// SPDX-License-Identifier: GPL-3.0-or-later
#include "WebPage.h"

#include <QRect>
#include <QWidget>

#include <cmath>
#include <memory>

#ifdef Q_OS_WASM
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <QPointer>
#include <QString>
#endif

namespace {

// Chromium places boxes in 1/64 of a CSS pixel: a measure less than half
// of that away from a whole device pixel lands on it.
constexpr double LayoutUnit = 1.0 / 64.0;
constexpr int LargestPadding = 8;

bool onDevicePixel(int length, double ratio)
{
    const double device = length * ratio;
    return std::abs(device - std::round(device)) < LayoutUnit * ratio / 2.0;
}

// The first length from @p length on, by @p step (1 or -1), that falls on a
// whole device pixel; @p length itself where none does within the padding.
int nextOnDevicePixel(int length, double ratio, int step)
{
    for (int extra = 0; extra <= LargestPadding; ++extra) {
        if (onDevicePixel(length + step * extra, ratio))
            return length + step * extra;
    }
    return length;
}

int padded(int length, double ratio) { return nextOnDevicePixel(length, ratio, 1); }

} // namespace

QSize PadToDevicePixels(const QSize &size, double ratio)
{
    if (!(ratio > 0.0))
        return size;
    return {padded(size.width(), ratio), padded(size.height(), ratio)};
}

QRect InsideDevicePixels(const QRect &rect, double ratio)
{
    if (!(ratio > 0.0))
        return rect;
    const int left = nextOnDevicePixel(rect.left(), ratio, 1);
    const int top = nextOnDevicePixel(rect.top(), ratio, 1);
    const int right = nextOnDevicePixel(rect.left() + rect.width(), ratio, -1);
    const int bottom = nextOnDevicePixel(rect.top() + rect.height(), ratio, -1);
    if (right <= left || bottom <= top)
        return rect;
    return {left, top, right - left, bottom - top};
}

#ifdef Q_OS_WASM

namespace {

using emscripten::val;

struct RatioWatch
{
    QPointer<QWidget> window;
    std::function<void()> changed;
};

std::unique_ptr<RatioWatch> ratioWatch;

void armRatioWatch();

void resolutionChanged(val)
{
    if (!ratioWatch || !ratioWatch->window)
        return;
    armRatioWatch();
    ratioWatch->changed();
}

// A media query that holds at the present ratio and stops holding when the
// ratio changes; it is made anew at each change. A narrow range rather
// than an exact value, which a ratio such as 1.1 never matches exactly.
void armRatioWatch()
{
    const val window = val::global("window");
    const double ratio = window["devicePixelRatio"].as<double>();
    const QString query = QStringLiteral("(min-resolution: %1dppx) and (max-resolution: %2dppx)")
                              .arg(ratio - 0.001, 0, 'f', 4)
                              .arg(ratio + 0.001, 0, 'f', 4);
    val options = val::object();
    options.set("once", true);
    window.call<val>("matchMedia", query.toStdString())
        .call<void>("addEventListener", std::string("change"), val::module_property("quivellaResolutionChanged"),
                    options);
}

} // namespace

EMSCRIPTEN_BINDINGS(quivella_page) { emscripten::function("quivellaResolutionChanged", &resolutionChanged); }

QRect PageVisibleArea()
{
    const val root = val::global("document")["documentElement"];
    return {0, 0, root["clientWidth"].as<int>(), root["clientHeight"].as<int>()};
}

void PublishWindowSize(const QSize &size)
{
    val style = val::global("document")["documentElement"]["style"];
    style.call<void>("setProperty", std::string("--quivella-window-width"), std::to_string(size.width()) + "px");
    style.call<void>("setProperty", std::string("--quivella-window-height"), std::to_string(size.height()) + "px");
}

bool OpenBesidePage(const QString &url)
{
    // Qt's own way there says nothing of a refusal: the browser answers
    // window.open with no window where it refused.
    const val opened = val::global("window").call<val>("open", url.toStdString(), std::string("_blank"));
    return !opened.isNull() && !opened.isUndefined();
}

bool OpenPageDocument(const QString &name)
{
    // The page in one file has no files beside it: it opens the copy it
    // carries itself, and says whether the browser let it.
    val window = val::global("window");
    if (window["quivellaOpenDocument"].typeOf().as<std::string>() == "function")
        return window.call<bool>("quivellaOpenDocument", name.toStdString());
    return OpenBesidePage(name);
}

void WatchDevicePixelRatio(QWidget &window, std::function<void()> changed)
{
    ratioWatch = std::make_unique<RatioWatch>(RatioWatch{&window, std::move(changed)});
    armRatioWatch();
}

#endif
