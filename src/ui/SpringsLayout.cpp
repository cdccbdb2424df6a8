// SPDX-License-Identifier: GPL-3.0-or-later
#include "SpringsLayout.h"

#include "ImageWidget.h"
#include "QuivellaProduct.h"

#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMargins>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRect>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

enum class Kind { StaticText, Image, Label, Edit, Button };

enum Setting : unsigned {
    None = 0,
    RightAligned = 1 << 0,
    ReadOnly = 1 << 1,
    NoTabStop = 1 << 2, // reached by the mouse only
    Bold = 1 << 3,
    Underlined = 1 << 4,
};

struct Control
{
    const char *name;
    Kind kind;
    int left;
    int top;
    int width;
    int height;
    const char *text;
    unsigned settings = None;
    int tabOrder = -1;             // -1: takes no part in the tab order
    int fontHeight = 0;            // 0: the window's font
    const char *caption = nullptr; // edits: the label naming it, and the one giving its unit
    const char *unit = nullptr;
    const char *group = nullptr; // edits under a heading: the heading's label
};

constexpr int ClientWidth = 1397;
constexpr int ClientHeight = 798;
constexpr int WindowLeft = 114;
constexpr int WindowTop = 100;
constexpr int WindowFontHeight = 18;
constexpr const char *WindowCaption = QUIVELLA_WINDOW_CAPTION;

// Cream, the colour of the result edits, which only the program writes.
constexpr QRgb Cream = 0xFFFFFBF0;

// In the stored order. Labels size themselves to their captions; the widths
// given for them are the sizes at design.
const std::array<Control, 33> Controls = {{
    {"StaticText1", Kind::StaticText, 10, 15, 366, 29, "Damped motion of a vertical spring.", Bold | NoTabStop, 8, 20},
    {"imDraw", Kind::Image, 10, 60, 1080, 680, ""},
    {"Label4", Kind::Label, 1100, 64, 132, 25, "Mass of the bloc"},
    {"edBlocMass", Kind::Edit, 1264, 60, 80, 33, "", RightAligned, 0, 0, "Label4", "Label14"},
    {"Label14", Kind::Label, 1351, 64, 20, 25, "kg"},
    {"Label9", Kind::Label, 1100, 108, 125, 25, "Spring constant"},
    {"edSpringConstant", Kind::Edit, 1264, 104, 80, 33, "", RightAligned, 1, 0, "Label9", "Label15"},
    {"Label15", Kind::Label, 1351, 108, 36, 25, "N/m"},
    {"Label8", Kind::Label, 1100, 152, 155, 25, "Initial spring stretch"},
    {"edSpringStretch0", Kind::Edit, 1264, 148, 80, 33, "", RightAligned, 2, 0, "Label8", "Label18"},
    {"Label18", Kind::Label, 1351, 152, 16, 25, "m"},
    {"Label10", Kind::Label, 1100, 402, 110, 25, "Spring stretch"},
    {"edSpringStretch", Kind::Edit, 1264, 398, 80, 33, "", RightAligned | ReadOnly | NoTabStop, 10, 0, "Label10",
     "Label20", "Label1"},
    {"Label20", Kind::Label, 1351, 402, 16, 25, "m"},
    {"Label12", Kind::Label, 1100, 358, 38, 25, "Time"},
    {"edCalcTime", Kind::Edit, 1264, 354, 80, 33, "", RightAligned, 3, 0, "Label12", "Label22", "Label1"},
    {"Label13", Kind::Label, 1351, 240, 8, 25, "s"},
    {"Label16", Kind::Label, 10, 762, 128, 25, "Graph start time"},
    {"edGraphTimeStart", Kind::Edit, 146, 758, 80, 33, "0", RightAligned, 5, 0, "Label16", "Label17"},
    {"Label17", Kind::Label, 232, 762, 8, 25, "s"},
    {"Label19", Kind::Label, 274, 762, 123, 25, "Graph end time"},
    {"edGraphTimeEnd", Kind::Edit, 406, 758, 80, 33, "10", RightAligned, 6, 0, "Label19", "Label21"},
    {"Label21", Kind::Label, 492, 762, 8, 25, "s"},
    {"btDraw", Kind::Button, 996, 758, 94, 33, "Draw", None, 7},
    {"btClear", Kind::Button, 872, 758, 94, 33, "Clear", NoTabStop, 9},
    {"Label1", Kind::Label, 1100, 310, 202, 25, "Spring stretch calculation:", Underlined, -1, 18},
    {"Label11", Kind::Label, 1100, 240, 111, 25, "Time constant"},
    {"edTimeConstant", Kind::Edit, 1264, 236, 80, 33, "", RightAligned | ReadOnly | NoTabStop, 11, 0, "Label11",
     "Label13"},
    {"Label22", Kind::Label, 1351, 358, 8, 25, "s"},
    {"edPeriod", Kind::Edit, 1264, 192, 80, 33, "", RightAligned | ReadOnly | NoTabStop, 12, 0, "Label2", "Label23"},
    {"btCalc", Kind::Button, 1264, 472, 102, 31, "Calculate", None, 4},
    {"Label2", Kind::Label, 1100, 196, 50, 25, "Period"},
    {"Label23", Kind::Label, 1351, 196, 8, 25, "s"},
}};

struct MenuEntry
{
    const char *name;
    const char *text;
    std::vector<std::pair<const char *, const char *>> items; // name, text
};

const std::array<MenuEntry, 2> Menus = {{
    {"mFile", "File", {{"mFileExit", "Exit"}}},
    {"mHelp", "Help", {{"mHelpHelp", "Help"}, {"mHelpAbout", "About"}}},
}};

// An edit of the form. A character key pressed with Alt held is a command,
// never text, as in the desktop's own edits; it goes on to the window, where
// no caption has an accelerator to take it. Alt with a control key, such as
// Alt+Backspace, keeps whatever meaning the edit gives it. Characters of a
// layout's third level still arrive: Windows reports AltGr as Ctrl+Alt (or,
// when told apart, as the group switch), X11 as a level of its own without Alt.
class FormEdit final : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (isAltCharacter(*event)) {
            event->ignore();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

    // A read-only edit turns the input method off, and the desktop's input
    // methods then send it nothing. Qt's browser platform types every
    // character through its input method and sends it to whatever has the
    // focus, so a result could be typed over there; a read-only edit takes
    // no text from an input method.
    void inputMethodEvent(QInputMethodEvent *event) override
    {
        if (isReadOnly()) {
            event->ignore();
            return;
        }
        QLineEdit::inputMethodEvent(event);
    }

private:
    static bool isAltCharacter(const QKeyEvent &event)
    {
        const Qt::KeyboardModifiers held = event.modifiers();
        const QString text = event.text();
        return (held & Qt::AltModifier) && !(held & Qt::ControlModifier) && !text.isEmpty() &&
               text.front().category() != QChar::Other_Control;
    }
};

// A button of the form. Enter and the keypad's Enter press the focused
// button, as on Windows, where the form comes from; Space presses it too.
// No button is the form's default: Enter in an edit presses none.
class FormButton final : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        const Qt::KeyboardModifiers held = event->modifiers() & ~Qt::KeypadModifier;
        if (enter && held == Qt::NoModifier) {
            // A held key presses once, as a held Space does.
            if (!event->isAutoRepeat())
                click();
            event->accept();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

QWidget *createControl(const Control &control, QWidget &client)
{
    const QString text = QString::fromUtf8(control.text);
    QWidget *widget = nullptr;
    switch (control.kind) {
    case Kind::StaticText:
    case Kind::Label: {
        auto *label = new QLabel(text, &client);
        label->setTextFormat(Qt::PlainText);
        widget = label;
        break;
    }
    case Kind::Image:
        widget = new ImageWidget(&client);
        break;
    case Kind::Edit: {
        auto *edit = new FormEdit(text, &client);
        if (control.settings & RightAligned)
            edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (control.settings & ReadOnly) {
            edit->setReadOnly(true);
            QPalette palette = edit->palette();
            palette.setColor(QPalette::Base, QColor::fromRgb(Cream));
            edit->setPalette(palette);
        }
        widget = edit;
        break;
    }
    case Kind::Button: {
        auto *button = new FormButton(text, &client);
        button->setAutoDefault(false);
        button->setDefault(false);
        widget = button;
        break;
    }
    }
    widget->setObjectName(QString::fromUtf8(control.name));
    widget->setGeometry(control.left, control.top, control.width, control.height);

    if (control.fontHeight > 0 || (control.settings & (Bold | Underlined))) {
        QFont font = widget->font();
        font.setPixelSize(control.fontHeight > 0 ? control.fontHeight : WindowFontHeight);
        font.setBold(control.settings & Bold);
        font.setUnderline(control.settings & Underlined);
        widget->setFont(font);
    }

    const bool focusable = control.kind == Kind::Edit || control.kind == Kind::Button;
    if (!focusable)
        widget->setFocusPolicy(Qt::NoFocus);
    else if (control.settings & NoTabStop)
        widget->setFocusPolicy(Qt::ClickFocus);
    else
        widget->setFocusPolicy(Qt::StrongFocus);
    return widget;
}

// Labels size themselves to their captions; the static title keeps its size.
void fitLabel(const Control &control, QWidget &widget)
{
    if (control.kind == Kind::Label)
        widget.resize(widget.sizeHint());
}

int scaled(int value, double factor) { return static_cast<int>(std::lround(value * factor)); }

} // namespace

void ApplyStoredLayout(QMainWindow &window, QWidget &client)
{
    // The program's one font, set before any control exists so that each is
    // made with it: the window, its menu, its controls and its boxes. The
    // captions were measured in a face of Arial's proportions; wider faces
    // would run them into the edits beside them, so such a face is preferred
    // where the desktop has one. Short captions need neither hinting nor
    // complex shaping, and leaving both out makes the first frame come sooner.
    QFont font = QApplication::font();
    // Liberation Sans has Arial's metrics; Windows has Arial itself.
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setPixelSize(WindowFontHeight);
    QApplication::setFont(font);

    window.setObjectName(QStringLiteral("fSprings"));
    window.setWindowTitle(QString::fromUtf8(WindowCaption));
    // A resizable frame with system menu, minimize and close, but no maximize.
#ifdef Q_OS_WASM
    // In a browser the tab carries the title and File > Exit ends the
    // program: a frame drawn in the page would only take room from it.
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
#else
    window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
#endif

    auto *menuBar = new QMenuBar(&window);
    menuBar->setObjectName(QStringLiteral("mMenu"));
    for (const MenuEntry &entry : Menus) {
        auto *menu = new QMenu(QString::fromUtf8(entry.text), menuBar);
        menu->setObjectName(QString::fromUtf8(entry.name));
        for (const auto &[name, text] : entry.items) {
            auto *action = new QAction(QString::fromUtf8(text), menu);
            action->setObjectName(QString::fromUtf8(name));
            menu->addAction(action);
        }
        menuBar->addMenu(menu);
    }
    window.setMenuBar(menuBar);

    client.setObjectName(QStringLiteral("fSpringsClient"));
    window.setCentralWidget(&client);

    std::vector<std::pair<int, QWidget *>> tabStops;
    for (const Control &control : Controls) {
        QWidget *widget = createControl(control, client);
        fitLabel(control, *widget);
        if (widget->focusPolicy() == Qt::StrongFocus)
            tabStops.emplace_back(control.tabOrder, widget);
    }
    // A screen reader names an edit by its caption and unit as the window
    // shows them, in the form the copied data heads its rows with, "Mass of
    // the bloc (kg)"; the edits under the underlined heading are told apart
    // from the others ("Time (s)" from the graph's times) by the heading,
    // given as their description without its colon.
    const auto labelText = [&client](const char *name) {
        return client.findChild<QLabel *>(QString::fromUtf8(name))->text();
    };
    for (const Control &control : Controls) {
        if (!control.caption)
            continue;
        auto *edit = client.findChild<QWidget *>(QString::fromUtf8(control.name));
        edit->setAccessibleName(labelText(control.caption) + QStringLiteral(" (") + labelText(control.unit) + u')');
        if (control.group) {
            QString heading = labelText(control.group);
            if (heading.endsWith(u':'))
                heading.chop(1);
            edit->setAccessibleDescription(heading);
        }
    }

    std::sort(tabStops.begin(), tabStops.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (std::size_t i = 1; i < tabStops.size(); ++i)
        QWidget::setTabOrder(tabStops[i - 1].second, tabStops[i].second);

    window.move(WindowLeft, WindowTop);
    // The main window gives the menu bar its height for the window's width,
    // which on Windows includes a line of space below the bar.
    window.resize(ClientWidth, ClientHeight + menuBar->heightForWidth(ClientWidth));
}

void ScaleToDensity(QMainWindow &window, QWidget &client, double dotsPerInch)
{
    if (!(dotsPerInch > 0.0))
        return;
    const double factor = dotsPerInch / DesignDotsPerInch;

    // Every measure is taken from the stored layout, not from the window as
    // it is, so scaling again to another density gives that density's layout.
    QFont font = QApplication::font();
    font.setPixelSize(scaled(WindowFontHeight, factor));
    QApplication::setFont(font);
    // The window takes the new font at once, so the menu's height below is
    // measured in it; the application's change reaches it only later.
    window.setFont(font);
    for (const Control &control : Controls) {
        auto *widget = client.findChild<QWidget *>(QString::fromUtf8(control.name), Qt::FindDirectChildrenOnly);
        widget->setGeometry(scaled(control.left, factor), scaled(control.top, factor), scaled(control.width, factor),
                            scaled(control.height, factor));
        if (widget->testAttribute(Qt::WA_SetFont)) {
            QFont own = widget->font();
            own.setPixelSize(scaled(control.fontHeight > 0 ? control.fontHeight : WindowFontHeight, factor));
            widget->setFont(own);
        }
        fitLabel(control, *widget);
    }
    const int width = scaled(ClientWidth, factor);
    window.resize(width, scaled(ClientHeight, factor) + window.menuBar()->heightForWidth(width));
}

namespace {

// The smallest density the window is shrunk to on a small screen; below it
// the captions could no longer be read.
constexpr int SmallestDensity = 48;

bool fitsIn(const QMainWindow &window, const QRect &area, const QMargins &frame)
{
    const QSize framed = window.size().grownBy(frame);
    return framed.width() <= area.width() && framed.height() <= area.height();
}

} // namespace

double FitToScreen(QMainWindow &window, QWidget &client, double dotsPerInch, const QRect &area, const QMargins &frame,
                   const QPoint &framePos)
{
    if (area.isEmpty())
        return dotsPerInch;
    double density = dotsPerInch;
    if (!fitsIn(window, area, frame) && dotsPerInch > SmallestDensity) {
        // Whole densities below the screen's. The window grows with the
        // density, nearly in proportion, which gives the density to try
        // first; from there it goes down until the window fits, or up while
        // the next one still fits.
        const QSize framed = window.size().grownBy(frame);
        const double share = std::min(static_cast<double>(area.width()) / framed.width(),
                                      static_cast<double>(area.height()) / framed.height());
        const int below = static_cast<int>(std::ceil(dotsPerInch)) - 1;
        int candidate = std::clamp(static_cast<int>(std::floor(dotsPerInch * share)), SmallestDensity, below);
        ScaleToDensity(window, client, candidate);
        while (candidate > SmallestDensity && !fitsIn(window, area, frame))
            ScaleToDensity(window, client, --candidate);
        while (candidate < below) {
            ScaleToDensity(window, client, candidate + 1);
            if (!fitsIn(window, area, frame)) {
                ScaleToDensity(window, client, candidate);
                break;
            }
            ++candidate;
        }
        density = candidate;
    }

    // The window keeps its place where it lies on the screen there;
    // otherwise it moves just far enough to lie on it.
    const QSize framed = window.size().grownBy(frame);
    QRect placed(framePos, framed);
    placed.moveRight(std::min(placed.right(), area.right()));
    placed.moveBottom(std::min(placed.bottom(), area.bottom()));
    placed.moveLeft(std::max(placed.left(), area.left()));
    placed.moveTop(std::max(placed.top(), area.top()));
    // Placed by its client area: on X11 Qt may not know yet the frame that
    // was counted here, and would take it for none.
    window.setGeometry(QRect(placed.topLeft() + QPoint(frame.left(), frame.top()), window.size()));
    return density;
}

QByteArray StoredLayoutJson()
{
    const auto kindName = [](Kind kind) {
        switch (kind) {
        case Kind::StaticText:
            return "static text";
        case Kind::Image:
            return "image";
        case Kind::Label:
            return "label";
        case Kind::Edit:
            return "edit";
        case Kind::Button:
            return "button";
        }
        return "";
    };
    QJsonArray controls;
    for (const Control &control : Controls) {
        controls.append(QJsonObject{{"name", control.name},
                                    {"kind", kindName(control.kind)},
                                    {"left", control.left},
                                    {"top", control.top},
                                    {"width", control.width},
                                    {"height", control.height}});
    }
    const QJsonObject layout{{"designDotsPerInch", DesignDotsPerInch},
                             {"window", QJsonObject{{"left", WindowLeft}, {"top", WindowTop}}},
                             {"client", QJsonObject{{"width", ClientWidth}, {"height", ClientHeight}}},
                             {"controls", controls}};
    return QJsonDocument(layout).toJson();
}
