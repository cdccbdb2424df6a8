// SPDX-License-Identifier: GPL-3.0-or-later
#include "Springs.h"

#include "ErrorBox.h"
#include "FormatResult.h"
#include "Graph.h"
#include "GraphDescription.h"
#include "GraphExport.h"
#include "ImageWidget.h"
#include "MessageBox.h"
#include "PageAddress.h"
#include "QuivellaProduct.h"
#include "ReadParameters.h"
#include "RegionalSettings.h"
#include "SpringsLayout.h"
#include "WebPage.h"
#include "WindowFrame.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

TfSprings *fSprings = nullptr;

namespace {

constexpr auto HelpDocument = "Quivella.pdf";
#ifdef Q_OS_WASM
constexpr auto HelpCaption = "Help";
// %1: the help document's file name.
constexpr auto HelpRefusedText =
    "The browser did not open the help document. Allow pop-ups for this page, or open %1 beside it.";
#endif
constexpr auto LinkCaption = "Comparison link";
constexpr auto AboutCaption = "About \"Quivella\"";
constexpr auto AboutText = "Physics of springs:\n"
                           "Damped motion of a vertical spring (Simple calculation of the spring stretch vs. time).\n"
                           "\n"
                           "Version " QUIVELLA_VERSION ", written by " QUIVELLA_PUBLISHER_IN_SENTENCE
                           " for physics classes, released " QUIVELLA_RELEASE_MONTH ".";

// Calls a function when a key is pressed with no modifier and no control of
// the window took it, so that it reaches the window itself.
class PlainKeyWatcher final : public QObject
{
public:
    PlainKeyWatcher(QObject *parent, Qt::Key key, std::function<void()> pressed)
        : QObject(parent),
          m_key(key),
          m_pressed(std::move(pressed))
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *press = static_cast<const QKeyEvent *>(event);
            if (press->key() == m_key && press->modifiers() == Qt::NoModifier) {
                if (!press->isAutoRepeat())
                    m_pressed();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Qt::Key m_key;
    std::function<void()> m_pressed;
};

// Fusion highlights a menu title only while its menu is open, so after F10
// or Alt alone nothing would show which title is selected. While the menu
// bar has the keys, its selected title is drawn as with its menu open.
class SelectedMenuTitleStyle final : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (element == CE_MenuBarItem && item && widget && widget->hasFocus() && (item->state & State_Selected) &&
            !(item->state & State_Sunken)) {
            QStyleOptionMenuItem selected(*item);
            selected.state |= State_Sunken;
            QProxyStyle::drawControl(element, &selected, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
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

} // namespace

TfSprings::TfSprings(QWidget *parent)
    : QMainWindow(parent)
{
    fSprings = this;

    auto *client = new QWidget(this);
    ApplyStoredLayout(*this, *client);
    bindControls();
    connectHandlers();
    // Windows' styles show the selected title themselves.
    const QString styleName = QApplication::style()->name();
    if (styleName.compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0) {
        auto *style = new SelectedMenuTitleStyle(QStyleFactory::create(styleName));
        style->setParent(mMenu);
        mMenu->setStyle(style);
    }
    const GraphCommands graphCommands =
        AddGraphCommands(*this, *imDraw, [this](const QPoint &pos) { imDrawContextPopup(pos); });
    mGraphCopy = graphCommands.copy;
    mGraphCopyData = graphCommands.copyData;
    mGraphSaveGraph = graphCommands.saveGraph;
    mGraphSaveData = graphCommands.saveData;
    mGraphClear = graphCommands.clear;
    mGraphCopyLink = graphCommands.copyLink;
    connect(mGraphCopy, &QAction::triggered, this, &TfSprings::mGraphCopyClick);
    connect(mGraphCopyData, &QAction::triggered, this, &TfSprings::mGraphCopyDataClick);
    connect(mGraphSaveGraph, &QAction::triggered, this, &TfSprings::mGraphSaveGraphClick);
    connect(mGraphSaveData, &QAction::triggered, this, &TfSprings::mGraphSaveDataClick);
    connect(mGraphClear, &QAction::triggered, this, &TfSprings::btClearClick);
    if (mGraphCopyLink)
        connect(mGraphCopyLink, &QAction::triggered, this, &TfSprings::mGraphCopyLinkClick);
    imDraw->setAccessibleName(QStringLiteral("Graph"));
    readRegionalSettings();
    WatchRegionalSettings(*this, [this] {
        readRegionalSettings();
        describeGraph();
    });

    FormCreate();

    // The window follows the density of its screen once, at creation, after
    // the graph was made at the design size.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double density = screen ? screen->logicalDotsPerInch() : DesignDotsPerInch;
    if (density != DesignDotsPerInch)
        ScaleToDensity(*this, *client, density);
    // On a screen too small for the window at its density (a laptop at 150 %)
    // the bottom row, Draw among it, would lie below the screen's edge. The
    // frame the platform puts around the window counts, so its native window
    // is made now rather than when it is first shown. It is the screen the
    // window opens on, at its place, that it has to fit.
    m_density = density;
#ifdef Q_OS_WASM
    // In a browser the page is the screen, the window has no frame and
    // lies at the page's top-left corner; what the page shows at start is
    // what the window has to fit.
    m_density = FitToScreen(*this, *client, density, PageVisibleArea(), QMargins(), QPoint(0, 0));
    m_ratio = devicePixelRatioF();
    fitToDevicePixels();
    // A zoom is the user asking to see the window bigger: Qt learns the new
    // ratio when the window is next painted, which this asks for at once.
    WatchDevicePixelRatio(*this, [this] { update(); });
#else
    if (screen) {
        winId();
        QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
        // Qt on X11 learns the frame only once the window is mapped.
        if (const std::optional<QMargins> asked = AskWindowManagerForFrame(*this))
            frame = *asked;
        m_framePos = pos();
        m_density = FitToScreen(*this, *client, density, this->screen()->availableGeometry(), frame, m_framePos);
        // A window manager that told nothing, or told another frame than the
        // one it drew: the window moves onto the screen once it is framed.
        WhenFramedOtherwise(*this, frame, [this](const QMargins &drawn) { fitFramed(drawn); });
    }
#endif
    fitGraphToImage();
#ifdef Q_OS_WASM
    // A page opened at a comparison's link draws it once the window shows;
    // a fragment changed later, in the page already open, draws that one.
    WatchPageFragment(*this, [this](const QString &fragment) { openComparison(fragment); });
    QMetaObject::invokeMethod(
        this, [this] { openComparison(PageFragment()); }, Qt::QueuedConnection);
#endif
}

bool TfSprings::event(QEvent *event)
{
#ifdef Q_OS_WASM
    // Laid out again once Qt has dealt with the new ratio itself.
    if (event->type() == QEvent::DevicePixelRatioChange)
        QMetaObject::invokeMethod(this, &TfSprings::followDevicePixelRatio, Qt::QueuedConnection);
#endif
    return QMainWindow::event(event);
}

void TfSprings::fitToDevicePixels()
{
#ifdef Q_OS_WASM
    // The canvas that shows the window is as many device pixels as the
    // window's size times the ratio; where that is no whole number the
    // browser resamples it and blurs it. A few pixels more on the right and
    // at the bottom make it whole.
    const double ratio = devicePixelRatioF();
    const QSize padded = PadToDevicePixels(size(), ratio);
    if (padded != size())
        resize(padded);
    PublishWindowSize(size());
    // The graph's picture is drawn in device pixels from the widget's
    // corner; where that corner lies between two device pixels (4 CSS px
    // at a ratio of 2.625) Qt shows the picture half a pixel off and cuts
    // its last column or row: the frame loses an edge. The widget shrinks
    // to the whole device pixels inside its place in the window.
    // The client area's place below the menu bar is the layout's to give.
    if (QLayout *windowLayout = layout()) {
        windowLayout->invalidate();
        windowLayout->activate();
    }
    const QRect placed(imDraw->mapTo(this, QPoint(0, 0)), imDraw->size());
    const QRect inside = InsideDevicePixels(placed, ratio);
    if (inside != placed)
        imDraw->setGeometry(inside.translated(imDraw->pos() - placed.topLeft()));
#endif
}

void TfSprings::followDevicePixelRatio()
{
    const double ratio = devicePixelRatioF();
    if (ratio == m_ratio)
        return;
    m_ratio = ratio;
    // The same density in the page's pixels is the start density times the
    // change of ratio in the device's: the window grows with the zoom, and
    // the page scrolls where it no longer shows it whole.
    const QSize before = size();
    ScaleToDensity(*this, *centralWidget(), m_density);
    fitToDevicePixels();
    // Qt gives the canvas its device pixels only when the window's size
    // changes: a window of the same size is resized there and back.
    if (size() == before) {
        resize(before.width() + 1, before.height());
        resize(before);
    }
    RunCommand([this] { redrawGraph(); });
}

void TfSprings::redrawGraph()
{
    makeGraphBitmap();
    // The curves of the series in their order, colours and scale; one that
    // would fault at the new size is left out, as a faulting Draw leaves
    // its curve out, and so is no longer listed by Copy data either.
    std::vector<CurveRecord> kept;
    for (CurveRecord &curve : DrawnCurves) {
        if (RedrawCurve(*imDraw, curve.start, curve.end, curve.colourIndex, StretchMax, curve.times, curve.stretches))
            kept.push_back(std::move(curve));
    }
    DrawnCurves = std::move(kept);
    mGraphCopyData->setEnabled(!DrawnCurves.empty());
}

void TfSprings::fitFramed(const QMargins &frame)
{
    // From the place the window was first fitted from, not from where it is
    // now: a window manager may move it on its way to the screen.
    m_density = FitToScreen(*this, *centralWidget(), m_density, screen()->availableGeometry(), frame, m_framePos);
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

    // F10 alone, as a key that no control takes: a shortcut would also
    // match Shift+F10, which Qt 6.8 tries without Shift as well, and take
    // the graph menu's key.
    installEventFilter(new PlainKeyWatcher(this, Qt::Key_F10, [this] { selectMenuBar(); }));
}

// F10 selects the menu bar, as Alt pressed and released alone does: the
// first menu's title is highlighted, Enter or Down opens it, F10 or Escape
// leaves it. That is the Windows habit, and on Linux desktops F10 is the
// menu's key too. The menu bar is given the lone Alt key it watches for.
void TfSprings::selectMenuBar()
{
    // A key event of Alt itself reports the Alt modifier flipped, as the
    // platforms do: made without it, it reads as Alt held.
    QKeyEvent altPressed(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(this, &altPressed);
    QKeyEvent altReleased(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(this, &altReleased);
}

void TfSprings::readRegionalSettings() { m_numberFormat = UserNumberFormat(); }

void TfSprings::FormCreate()
{
    RunCommand([this] {
        makeGraphBitmap();
        CurveIndex = -1;
        describeGraph();
    });
}

// A screen reader cannot see the curves; the graph's description says what
// they are, in the user's decimal symbol, each time they change.
void TfSprings::describeGraph()
{
    imDraw->setAccessibleDescription(
        QString::fromStdString(GraphDescription(DrawnCurves, m_numberFormat.decimalSeparator)));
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
    if (imDraw->picture().size() != imDraw->pixelSize())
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
#ifdef Q_OS_WASM
    // In a browser the page opens the document, which it carries or which
    // lies beside it, in a new tab; where the browser refuses the tab, the
    // user is told so.
    RunCommand([this] {
        if (!OpenPageDocument(QString::fromUtf8(HelpDocument)))
            ShowMessage(this, QMessageBox::Critical, QString::fromUtf8(HelpCaption),
                        QString::fromUtf8(HelpRefusedText).arg(QString::fromUtf8(HelpDocument)));
    });
#else
    RunCommand([] { QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::current().absoluteFilePath(HelpDocument))); });
#endif
}

void TfSprings::mHelpAboutClick()
{
    RunCommand([this] {
        ShowMessage(this, QMessageBox::Information, QString::fromUtf8(AboutCaption), QString::fromUtf8(AboutText));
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
        const std::optional<std::size_t> colour = std::exchange(m_linkColour, std::nullopt);
        if (!readAndCalculate(false))
            return;
        const std::int32_t last = CurveIndex;
        if (colour) {
            // A curve of a link is drawn in the colour it had, which is not
            // always the next one: a curve that faulted, or that a zoom's
            // redraw left out, took its colour with it. The first curve of
            // the series still sets the scale, as DrawCurve would set it.
            if (CurveIndex == -1)
                StretchMax = MaxAbsValue(StretchValues);
            const auto colours = static_cast<std::int32_t>(CurveColours.size());
            CurveIndex = (static_cast<std::int32_t>(*colour % CurveColours.size()) + colours - 1) % colours;
        }
        const std::int32_t before = CurveIndex;
        DrawCurve(*imDraw, GraphTimeStart, GraphTimeEnd, CurveIndex, StretchMax, TimeValues, StretchValues);
        // A refused curve leaves the index as it was, and a fault while
        // drawing never comes back here: neither is kept.
        if (CurveIndex == before) {
            CurveIndex = last;
            return;
        }
        DrawnCurves.push_back({static_cast<std::size_t>(CurveIndex), BlocMass, SpringConstant, SpringStretch0,
                               GraphTimeStart, GraphTimeEnd, TimeValues, StretchValues});
        mGraphCopyData->setEnabled(true);
        describeGraph();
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
        describeGraph();
    });
}

void TfSprings::imDrawContextPopup(const QPoint &pos)
{
    RunCommand([this, pos] {
        ShowGraphMenu(mGraph, *this,
                      {mGraphCopy, mGraphCopyData, mGraphSaveGraph, mGraphSaveData, mGraphClear, mGraphCopyLink},
                      imDraw->mapToGlobal(pos));
    });
}

void TfSprings::mGraphCopyClick()
{
    RunCommand([this] {
        CopyPictureToClipboard(imDraw->picture(), [this](const QString &reason) {
            QString text = QString::fromUtf8(CopyRefusedText);
            if (!reason.isEmpty())
                text += QStringLiteral("\n\n") + reason;
            ShowMessage(this, QMessageBox::Critical, QString::fromUtf8(CopyGraphText), text);
        });
    });
}

void TfSprings::mGraphCopyDataClick()
{
    RunCommand([this] {
        if (!DrawnCurves.empty())
            CopyTextToClipboard(QString::fromStdString(CurveTableText(DrawnCurves, m_numberFormat.decimalSeparator)));
    });
}

void TfSprings::mGraphCopyLinkClick()
{
#ifdef Q_OS_WASM
    RunCommand([this] { CopyTextToClipboard(comparisonLink(PageAddress())); });
#endif
}

QString TfSprings::comparisonLink(const QString &pageAddress) const
{
    Comparison comparison;
    for (const CurveRecord &curve : DrawnCurves)
        comparison.curves.push_back(
            {curve.mass, curve.springConstant, curve.stretch0, curve.start, curve.end, curve.colourIndex});
    comparison.fields = {edBlocMass->text(), edSpringConstant->text(), edSpringStretch0->text(),
                         edCalcTime->text(), edGraphTimeStart->text(), edGraphTimeEnd->text()};
    const qsizetype hash = pageAddress.indexOf(u'#');
    return (hash < 0 ? pageAddress : pageAddress.left(hash)) + u'#' + ComparisonLink::fragment(comparison);
}

void TfSprings::openComparison(const QString &fragment)
{
    if (fragment.isEmpty())
        return;
    RunCommand([this, &fragment] {
        Comparison comparison;
        ComparisonLink::Problem problem = ComparisonLink::Problem::None;
        QString message;
        if (!ComparisonLink::read(fragment, comparison, problem, message)) {
            ShowMessage(this, QMessageBox::Critical, QString::fromUtf8(LinkCaption), message);
            return;
        }
        // A link opened while another is still being drawn replaces it.
        m_link = LinkDrawing{std::move(comparison)};
        goOnWithComparison();
    });
}

void TfSprings::goOnWithComparison()
{
    while (m_link) {
        // Each step waits until the box the one before showed is closed, as
        // a person reads it and closes it before going on. On the desktop the
        // box is closed when its command returns; in a browser it is still open.
        if (QWidget *box = QApplication::activeModalWidget()) {
            if (box != m_linkWaitingFor) {
                m_linkWaitingFor = box;
                const auto go = [this] { RunCommand([this] { goOnWithComparison(); }); };
                if (auto *dialog = qobject_cast<QDialog *>(box))
                    connect(dialog, &QDialog::finished, this, go,
                            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
                else
                    connect(box, &QObject::destroyed, this, go,
                            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
            }
            return;
        }
        m_linkWaitingFor = nullptr;
        if (!m_link->cleared) {
            m_link->cleared = true;
            btClearClick();
            continue;
        }
        if (m_link->next < m_link->comparison.curves.size()) {
            const LinkedCurve curve = m_link->comparison.curves[m_link->next++];
            // Typed in the user's decimal symbol, shortest and exact: Draw
            // reads back the very doubles the link holds.
            const auto typed = [this](double value) {
                return QString::fromStdString(FormatShortest(value, m_numberFormat.decimalSeparator));
            };
            edBlocMass->setText(typed(curve.mass));
            edSpringConstant->setText(typed(curve.springConstant));
            edSpringStretch0->setText(typed(curve.stretch0));
            edGraphTimeStart->setText(typed(curve.start));
            edGraphTimeEnd->setText(typed(curve.end));
            m_linkColour = curve.colourIndex;
            btDrawClick();
            m_linkColour.reset();
            continue;
        }
        const std::array<QString, LinkedFieldCount> fields = m_link->comparison.fields;
        m_link.reset();
        QLineEdit *const edits[] = {edBlocMass, edSpringConstant, edSpringStretch0,
                                    edCalcTime, edGraphTimeStart, edGraphTimeEnd};
        for (std::size_t i = 0; i < LinkedFieldCount; ++i)
            edits[i]->setText(fields[i]);
        // As typing them would leave them: no result belongs to these inputs yet.
        emptyResults();
    }
}

void TfSprings::mGraphSaveGraphClick()
{
    RunCommand([this] { SaveToFile(*this, GraphFile, PngBytes(imDraw->picture()), m_saveFolder); });
}

void TfSprings::mGraphSaveDataClick()
{
    RunCommand([this] {
        if (DrawnCurves.empty())
            return;
        const char decimal = m_numberFormat.decimalSeparator;
        const std::string csv = CurveTableCsv(DrawnCurves, decimal, UserListSeparator(decimal));
        SaveToFile(*this, DataFile, QByteArray(csv.data(), static_cast<qsizetype>(csv.size())), m_saveFolder);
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
