// SPDX-License-Identifier: GPL-3.0-or-later
#include "Springs.h"

#include "ErrorBox.h"
#include "Graph.h"
#include "GraphExport.h"
#include "ImageWidget.h"
#include "ReadParameters.h"
#include "SpringsLayout.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

#include <algorithm>
#include <functional>

TfSprings *fSprings = nullptr;

namespace {

constexpr auto HelpDocument = "Quivella.pdf";
constexpr auto AboutCaption = "About \"Quivella\"";
constexpr auto AboutText =
    "Physics of springs:\n"
    "Damped motion of a vertical spring (Simple calculation of the spring stretch vs. time).\n"
    "\n"
    "Version 1.0, written by the Quivella developers for physics classes, released December 2026.";

// The About box keeps each line of its text on one line, whatever the
// density. A message box wraps lines longer than a width of its own each time
// it lays itself out: when shown, when its contents ask for a new layout and
// when its font or style changes; each time the lines are joined up again.
class AboutBox final : public QMessageBox
{
public:
    AboutBox(QWidget *parent, const QString &caption, const QString &text)
        : QMessageBox(QMessageBox::Information, caption, text, QMessageBox::Ok, parent)
    {
        setDefaultButton(QMessageBox::Ok);
    }

    bool event(QEvent *event) override
    {
        const bool handled = QMessageBox::event(event);
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::LayoutRequest:
        case QEvent::FontChange:
        case QEvent::ApplicationFontChange:
        case QEvent::StyleChange:
            if (isVisible())
                keepLinesWhole();
            break;
        default:
            break;
        }
        return handled;
    }

private:
    void keepLinesWhole()
    {
        QLabel *textLabel = nullptr;
        for (QLabel *label : findChildren<QLabel *>()) {
            if (label->text() == text())
                textLabel = label;
        }
        if (!textLabel || !textLabel->wordWrap())
            return;
        textLabel->setWordWrap(false);
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        layout()->activate();
        const QSize needed = layout()->totalMinimumSize();
        setFixedSize(std::max(width(), needed.width()), needed.height());
        placeOverWindow();
        // The label's change asked for one more layout, which would wrap the
        // lines again; this one is already done.
        QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
    }

    // Grown, the box is centred over the window again, as it was placed at
    // its first size, and kept on the screen.
    void placeOverWindow()
    {
        const QWidget *over = parentWidget() ? parentWidget()->window() : nullptr;
        if (!over)
            return;
        QRect frame = frameGeometry();
        frame.moveCenter(over->geometry().center());
        if (const QScreen *screen = over->screen()) {
            const QRect area = screen->availableGeometry();
            frame.moveRight(std::min(frame.right(), area.right()));
            frame.moveBottom(std::min(frame.bottom(), area.bottom()));
            frame.moveLeft(std::max(frame.left(), area.left()));
            frame.moveTop(std::max(frame.top(), area.top()));
        }
        move(frame.topLeft());
    }
};

// Shows the model's results in the window's three read-only edits.
class ResultEdits final : public ResultDisplay
{
public:
    explicit ResultEdits(TfSprings &window)
        : m_window(window)
    {
    }

    void showPeriod(const std::string &text) override { m_window.edPeriod->setText(QString::fromStdString(text)); }
    void showTimeConstant(const std::string &text) override
    {
        m_window.edTimeConstant->setText(QString::fromStdString(text));
    }
    void showSpringStretch(const std::string &text) override
    {
        m_window.edSpringStretch->setText(QString::fromStdString(text));
    }

private:
    TfSprings &m_window;
};

// The regional settings can change while the program runs; the window
// follows them without a handler of its own for every event.
class RegionalSettingsWatcher final : public QObject
{
public:
    RegionalSettingsWatcher(QObject *parent, std::function<void()> changed)
        : QObject(parent),
          m_changed(std::move(changed))
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LocaleChange)
            m_changed();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_changed;
};

char32_t firstCodePoint(const QString &symbol)
{
    const QList<uint> codePoints = symbol.toUcs4();
    return codePoints.isEmpty() ? U'\0' : static_cast<char32_t>(codePoints.front());
}

char separatorOf(const QString &symbol, char fallback)
{
    const char32_t codePoint = firstCodePoint(symbol);
    return codePoint == U'\0' ? fallback : AsciiSeparator(codePoint, fallback);
}

} // namespace

NumberFormat NumberFormatOf(const QLocale &locale)
{
    return {separatorOf(locale.decimalPoint(), '.'), separatorOf(locale.groupSeparator(), ',')};
}

TfSprings::TfSprings(QWidget *parent)
    : QMainWindow(parent)
{
    fSprings = this;

    auto *client = new QWidget(this);
    ApplyStoredLayout(*this, *client);
    bindControls();
    connectHandlers();
    AddGraphMenu(*this);
    readRegionalSettings();
    installEventFilter(new RegionalSettingsWatcher(this, [this] { readRegionalSettings(); }));

    FormCreate();

    // The window follows the density of its screen once, at creation, after
    // the graph was made at the design size.
    const QScreen *screen = QGuiApplication::primaryScreen();
    ScaleToDensity(*this, *client, screen ? screen->logicalDotsPerInch() : DesignDotsPerInch);
    fitGraphToImage();
}

TfSprings::~TfSprings()
{
    if (fSprings == this)
        fSprings = nullptr;
}

void TfSprings::bindControls()
{
    const auto find = [this](auto &field, const char *name) {
        using Control = std::remove_reference_t<decltype(*field)>;
        field = findChild<Control *>(QString::fromUtf8(name));
        Q_ASSERT_X(field, "TfSprings", name);
    };
    find(mMenu, "mMenu");
    find(mFile, "mFile");
    find(mFileExit, "mFileExit");
    find(mHelp, "mHelp");
    find(mHelpHelp, "mHelpHelp");
    find(mHelpAbout, "mHelpAbout");
    find(StaticText1, "StaticText1");
    find(imDraw, "imDraw");
    find(edSpringStretch0, "edSpringStretch0");
    find(edBlocMass, "edBlocMass");
    find(edSpringConstant, "edSpringConstant");
    find(edSpringStretch, "edSpringStretch");
    find(edTimeConstant, "edTimeConstant");
    find(edPeriod, "edPeriod");
    find(edCalcTime, "edCalcTime");
    find(edGraphTimeStart, "edGraphTimeStart");
    find(edGraphTimeEnd, "edGraphTimeEnd");
    find(btCalc, "btCalc");
    find(btDraw, "btDraw");
    find(btClear, "btClear");
}

void TfSprings::connectHandlers()
{
    connect(mFileExit, &QAction::triggered, this, &TfSprings::mFileExitClick);
    connect(mHelpHelp, &QAction::triggered, this, &TfSprings::mHelpHelpClick);
    connect(mHelpAbout, &QAction::triggered, this, &TfSprings::mHelpAboutClick);
    connect(btCalc, &QPushButton::clicked, this, &TfSprings::btCalcClick);
    connect(btDraw, &QPushButton::clicked, this, &TfSprings::btDrawClick);
    connect(btClear, &QPushButton::clicked, this, &TfSprings::btClearClick);
    connect(edBlocMass, &QLineEdit::textChanged, this, &TfSprings::edBlocMassChange);
    connect(edSpringConstant, &QLineEdit::textChanged, this, &TfSprings::edSpringConstantChange);
    connect(edSpringStretch0, &QLineEdit::textChanged, this, &TfSprings::edSpringStretch0Change);
    connect(edCalcTime, &QLineEdit::textChanged, this, &TfSprings::edCalcTimeChange);
}

void TfSprings::readRegionalSettings() { m_numberFormat = NumberFormatOf(QLocale::system()); }

void TfSprings::FormCreate()
{
    RunCommand([this] {
        makeGraphBitmap();
        CurveIndex = -1;
    });
}

void TfSprings::makeGraphBitmap()
{
    // The picture is the graph's only bitmap: every drawing goes to it, and
    // a second one kept beside it would only double the graph's memory.
    NewGraphPicture(*imDraw);
}

void TfSprings::fitGraphToImage()
{
    // The curves and the frame are drawn at the image widget's size, so the
    // picture follows the widget when scaling changed it.
    if (imDraw->picture().size() != imDraw->size())
        makeGraphBitmap();
}

void TfSprings::mFileExitClick()
{
    RunCommand([this] { close(); });
}

void TfSprings::mHelpHelpClick()
{
    // The document is looked up in the working directory, not beside the
    // program; whether a viewer opened it is the desktop's affair.
    RunCommand([] { QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::current().absoluteFilePath(HelpDocument))); });
}

void TfSprings::mHelpAboutClick()
{
    RunCommand([this] {
        AboutBox box(this, QString::fromUtf8(AboutCaption), QString::fromUtf8(AboutText));
        box.exec();
    });
}

bool TfSprings::readAndCalculate(bool CalcMode)
{
    QString ErrorMessage;
    ReadParameters(BlocMass, SpringConstant, SpringStretch0, CalcTime, GraphTimeStart, GraphTimeEnd, CalcMode,
                   ErrorMessage);
    if (!ErrorMessage.isEmpty())
        return false;
    TimeValues.clear();
    StretchValues.clear();
    ResultEdits results(*this);
    SpringCalculation(BlocMass, SpringConstant, SpringStretch0, CalcTime, GraphTimeStart, GraphTimeEnd, CalcMode,
                      TimeValues, StretchValues, results, m_numberFormat.decimalSeparator);
    return true;
}

void TfSprings::btCalcClick()
{
    RunCommand([this] { readAndCalculate(true); });
}

void TfSprings::btDrawClick()
{
    RunCommand([this] {
        if (!readAndCalculate(false))
            return;
        const std::int32_t before = CurveIndex;
        DrawCurve(*imDraw, GraphTimeStart, GraphTimeEnd, CurveIndex, StretchMax, TimeValues, StretchValues);
        // A refused curve leaves the index as it was, and a fault while
        // drawing never comes back here: neither is kept.
        if (CurveIndex == before)
            return;
        DrawnCurves.push_back({static_cast<std::size_t>(CurveIndex), BlocMass, SpringConstant, SpringStretch0,
                               GraphTimeStart, GraphTimeEnd, TimeValues, StretchValues});
        mGraphCopyData->setEnabled(true);
    });
}

void TfSprings::btClearClick()
{
    RunCommand([this] {
        DrawAxes(*imDraw);
        CurveIndex = -1;
        // Moved from, so the samples' memory goes back at once.
        DrawnCurves = std::vector<CurveRecord>();
        mGraphCopyData->setEnabled(false);
    });
}

void TfSprings::imDrawContextPopup(const QPoint &pos)
{
    RunCommand([this, pos] { ShowGraphMenu(*this, imDraw->mapToGlobal(pos)); });
}

void TfSprings::mGraphCopyClick()
{
    RunCommand([this] { CopyPictureToClipboard(imDraw->picture()); });
}

void TfSprings::mGraphCopyDataClick()
{
    RunCommand([this] {
        if (!DrawnCurves.empty())
            CopyTextToClipboard(QString::fromStdString(CurveTableText(DrawnCurves, m_numberFormat.decimalSeparator)));
    });
}

void TfSprings::emptyResults()
{
    edPeriod->setText(QString());
    edTimeConstant->setText(QString());
    edSpringStretch->setText(QString());
}

// The results depend only on these four inputs, so a result on screen
// always belongs to the inputs on screen.
void TfSprings::edBlocMassChange()
{
    RunCommand([this] { emptyResults(); });
}

void TfSprings::edSpringConstantChange()
{
    RunCommand([this] { emptyResults(); });
}

void TfSprings::edSpringStretch0Change()
{
    RunCommand([this] { emptyResults(); });
}

void TfSprings::edCalcTimeChange()
{
    RunCommand([this] { emptyResults(); });
}
