// SPDX-License-Identifier: GPL-3.0-or-later
// A monkey at the keyboard: thousands of random actions on the real window
// (texts of every kind typed into the edits, Calculate, Draw, Clear, About),
// from a fixed seed so that a failure can be replayed. Every box that opens
// is closed with OK at once, and must be one of the boxes the program
// defines; after every action the window's state must still make sense.

#include "InvalidParametersBox.h"
#include "Springs.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <array>
#include <cstdint>
#include <deque>
#include <random>

namespace {

constexpr int ActionCount = 20000;
constexpr std::uint32_t Seed = 20261221u;

const QString ErrorBoxTail =
    QStringLiteral("\n\nPress OK to ignore and risk data corruption.\nPress Abort to kill the program.");
const QString DrawingError = QStringLiteral("Drawing error");
const QString AboutTitle = QStringLiteral("About \"Quivella\"");

const QStringList FaultMessages = {
    QStringLiteral("Invalid floating point operation."),
    QStringLiteral("Floating point division by zero."),
    QStringLiteral("Floating point overflow."),
};

// Texts a user, a cat on the keyboard or a paste can put into an edit.
class TextMaker
{
public:
    explicit TextMaker(std::mt19937 &random)
        : m_random(random)
    {
    }

    QString make()
    {
        // Mostly numbers a command accepts, so that curves get drawn and
        // refused, with every kind of trouble mixed in.
        const std::size_t kind = pick(100);
        if (kind < 76)
            return sensible();
        if (kind < 82)
            return oneOf(Extremes);
        if (kind < 86)
            return oneOf(Oddities);
        if (kind < 88)
            return oneOf(Foreign);
        if (kind < 91)
            return fromAlphabet("0123456789.,eE+- ", 1 + pick(12));
        if (kind < 93)
            return junk(1 + pick(20));
        if (kind < 95)
            return sensible() + oneOf(Oddities);
        if (kind < 97) // long texts around the 255-character limit of the conversion
            return pick(2) ? QString(static_cast<qsizetype>(200 + pick(101)), u'7') : junk(250 + pick(51));
        return QString(static_cast<qsizetype>(pick(4)), u' ') + sensible() +
               QString(static_cast<qsizetype>(pick(3)), u'\t');
    }

    /** A short text for typing key by key: printable, no control keys. */
    QString typed() { return pick(2) ? sensible() : fromAlphabet("0123456789.,eE+- xna", 1 + pick(5)); }

    /** A number text that a command accepts, mostly, so curves get drawn. */
    QString sensible()
    {
        static const std::array<const char *, 14> texts = {"1", "2",   "0.5", "0.1",  "0.05", "0.2", "10",
                                                           "0", "3.5", "1e1", "-0.1", "0.01", "5",   "100"};
        return QString::fromLatin1(texts[pick(texts.size())]);
    }

    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_random); }

private:
    static inline const QStringList Extremes = {"1e308",  "-1e308",   "1e309",  "1e400",  "-1e400",
                                                "1e-320", "4.9e-324", "1e-400", "2e-308", "9.3e15",
                                                "1e29",   "1e-300",   "1e300",  "-0",     "+0",
                                                "1e-10",  "1e10",     "0.001",  "1.0005", "1.7976931348623157e308"};
    // Blanks, separators, exponent letters, signs and words, alone and in the
    // wrong places.
    static inline const QStringList Oddities = {
        "",     " ",     "   ", "\t",  ".",    ",",   "e",    "E",   "+",   "-",       "1,5",  "1.",
        ".5",   "e5",    "1e+", "1e",  "1e-",  "inf", "-Inf", "INF", "nan", "NaN",     "-nan", "Infinity",
        "1..2", "1e5e5", "--1", "+-1", "0x10", "1 2", " 1 ",  "\n1", "1\r", "\x01\x02"};
    // Spaces, digits, separators and signs from beyond ASCII.
    static inline const QStringList Foreign = {
        QStringLiteral("\u00a0"),   QStringLiteral("\u2212") + u'1',      QStringLiteral("\u202f1"),
        QStringLiteral("1\u00b75"), QStringLiteral("\u0661\u066b\u0665"), QStringLiteral("\u00bd"),
        QStringLiteral("\u221e")};

    QString oneOf(const QStringList &list)
    {
        return list.at(static_cast<qsizetype>(pick(static_cast<std::size_t>(list.size()))));
    }

    QString fromAlphabet(const char *alphabet, std::size_t length)
    {
        const QString letters = QString::fromLatin1(alphabet);
        QString text;
        for (std::size_t i = 0; i < length; ++i)
            text += letters.at(static_cast<qsizetype>(pick(static_cast<std::size_t>(letters.size()))));
        return text;
    }

    QString junk(std::size_t length)
    {
        QString text;
        for (std::size_t i = 0; i < length; ++i)
            text += QChar(static_cast<char16_t>(pick(6) ? 32 + pick(95) : 1 + pick(0x2fff)));
        return text;
    }

    std::mt19937 &m_random;
};

QtMessageHandler passOn = nullptr;

// The offscreen platform says for every box that it cannot pass on size
// hints, and the font engine notes each script of the random texts it has no
// shaping for; thousands of those lines would bury anything worth reading.
void dropNoise(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message == u"This plugin does not support propagateSizeHints()" ||
        message.trimmed().startsWith(u"OpenType support missing for"))
        return;
    passOn(type, context, message);
}

} // namespace

class TestMonkey : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void randomActions();

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeBox(QMessageBox *box);
    QString judgeBox(const QMessageBox &box) const;
    QList<QLineEdit *> inputs() const;

    TfSprings *m_window = nullptr;
    QStringList m_boxErrors;
    QMap<QString, int> m_boxCounts;
};

void TestMonkey::initTestCase() { passOn = qInstallMessageHandler(dropNoise); }

void TestMonkey::init()
{
    m_window = new TfSprings;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // Boxes are caught as they show, not by polling: a box costs no more than
    // its own making, so the monkey can afford thousands of them.
    qApp->installEventFilter(this);
}

void TestMonkey::cleanup()
{
    qApp->removeEventFilter(this);
    delete m_window;
    m_window = nullptr;
}

QList<QLineEdit *> TestMonkey::inputs() const
{
    return {m_window->edBlocMass, m_window->edSpringConstant, m_window->edSpringStretch0,
            m_window->edCalcTime, m_window->edGraphTimeStart, m_window->edGraphTimeEnd};
}

bool TestMonkey::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        if (auto *box = qobject_cast<QMessageBox *>(watched)) {
            // The box is shown from inside its exec(); the posted call runs in
            // that modal loop, right after the box is up.
            const auto close = [this, box] { closeBox(box); };
            QMetaObject::invokeMethod(this, close, Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

void TestMonkey::closeBox(QMessageBox *box)
{
    const QString verdict = judgeBox(*box);
    if (!verdict.isEmpty())
        m_boxErrors.append(verdict);
    if (QApplication::activeModalWidget() != box)
        m_boxErrors.append(QStringLiteral("box \"%1\" is not modal").arg(box->windowTitle()));
    ++m_boxCounts[box->windowTitle()];

    // OK on every box; Abort would end the process.
    if (QAbstractButton *ok = box->button(QMessageBox::Ok))
        ok->click();
    else
        box->done(QMessageBox::Ok);
}

// Empty when the box is one the program defines, else what is wrong with it.
QString TestMonkey::judgeBox(const QMessageBox &box) const
{
    const QString title = box.windowTitle();
    const QString text = box.text();
    const QMessageBox::StandardButtons buttons = box.standardButtons();
    const auto describe = [&](const char *problem) {
        return QStringLiteral("box \"%1\" with text \"%2\": %3").arg(title, text, QString::fromUtf8(problem));
    };

    if (title == QCoreApplication::applicationName()) {
        if (buttons != (QMessageBox::Ok | QMessageBox::Abort) || box.icon() != QMessageBox::Critical)
            return describe("the default error box needs OK, Abort and the error icon");
        if (!text.endsWith(ErrorBoxTail))
            return describe("not the default error box's text");
        const QString message = text.chopped(ErrorBoxTail.size());
        if (FaultMessages.contains(message))
            return {};
        // A text that is not a number is quoted exactly as it stands in its edit.
        for (const QLineEdit *edit : inputs()) {
            if (message == u'"' + edit->text() + QStringLiteral("\" is an invalid float."))
                return {};
        }
        return describe("an error the program does not raise");
    }
    if (buttons != QMessageBox::Ok)
        return describe("a box of the program has a single OK button");
    if (title == InvalidParameters)
        return InvalidParametersMessages.contains(text) && box.icon() == QMessageBox::Critical
                   ? QString()
                   : describe("unknown check");
    if (title == DrawingError)
        return text == QStringLiteral("Curve will not fit on drawing area!") && box.icon() == QMessageBox::Critical
                   ? QString()
                   : describe("wrong drawing error");
    if (title == AboutTitle)
        return text.startsWith(QStringLiteral("Physics of springs:\n")) && box.icon() == QMessageBox::Information
                   ? QString()
                   : describe("wrong About box");
    return describe("a box the program does not define");
}

void TestMonkey::randomActions()
{
    std::mt19937 random(Seed);
    TextMaker texts(random);
    const QList<QLineEdit *> edits = inputs();
    const QList<QLineEdit *> results = {m_window->edPeriod, m_window->edTimeConstant, m_window->edSpringStretch};
    const auto resultTexts = [&] { return QStringList{results[0]->text(), results[1]->text(), results[2]->text()}; };
    std::deque<QString> recent; // the last actions, to tell what led to a failure
    int curvesDrawn = 0;
    int coloursWrapped = 0; // a seventh curve in one series, blue again

    for (int n = 0; n < ActionCount; ++n) {
        QString action;
        bool inputChanged = false;
        bool graphTimeChanged = false;
        const QStringList resultsBefore = resultTexts();

        const std::size_t kind = texts.pick(100);
        if (kind < 60) {
            const std::size_t index = texts.pick(static_cast<std::size_t>(edits.size()));
            QLineEdit *edit = edits[static_cast<qsizetype>(index)];
            const QString before = edit->text();
            if (kind < 55) {
                const QString text = texts.make();
                action = QStringLiteral("setText(%1, \"%2\")").arg(edit->objectName(), text);
                edit->setText(text);
            } else {
                // Key by key, at the cursor, as a person types.
                const QString text = texts.typed();
                action = QStringLiteral("keyClicks(%1, \"%2\")").arg(edit->objectName(), text);
                edit->setCursorPosition(static_cast<int>(texts.pick(static_cast<std::size_t>(before.size()) + 1)));
                QTest::keyClicks(edit, text);
            }
            const bool changed = edit->text() != before;
            inputChanged = changed && index < 4;
            graphTimeChanged = changed && index >= 4;
        } else if (kind < 78) {
            action = QStringLiteral("Calculate");
            m_window->btCalc->click();
        } else if (kind < 95) {
            action = QStringLiteral("Draw");
            const std::int32_t before = m_window->CurveIndex;
            m_window->btDraw->click();
            if (m_window->CurveIndex != before)
                ++curvesDrawn;
            if (before == 5 && m_window->CurveIndex == 0)
                ++coloursWrapped;
        } else if (kind < 99) {
            action = QStringLiteral("Clear");
            m_window->btClear->click();
        } else {
            action = QStringLiteral("About");
            m_window->mHelpAbout->trigger();
        }
        if (n % 500 == 0)
            QCoreApplication::processEvents(); // let the window paint now and then

        recent.push_back(QStringLiteral("%1: %2").arg(n).arg(action));
        if (recent.size() > 8)
            recent.pop_front();

#define MONKEY_CHECK(condition, what)                                                                                  \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            QFAIL(qPrintable((what) + QStringLiteral(" after\n  ") +                                                   \
                             QStringList(recent.begin(), recent.end()).join(QStringLiteral("\n  "))));                 \
    } while (false)

        // The message is built only for a failure; the checks run 20,000 times.
        MONKEY_CHECK(m_boxErrors.isEmpty(), m_boxErrors.join(u'\n'));
        MONKEY_CHECK(QApplication::activeModalWidget() == nullptr, QStringLiteral("a box stayed open"));
        MONKEY_CHECK(m_window->CurveIndex >= -1 && m_window->CurveIndex <= 5,
                     QStringLiteral("CurveIndex %1").arg(m_window->CurveIndex));
        if (action == u"Clear")
            MONKEY_CHECK(m_window->CurveIndex == -1, QStringLiteral("Clear left CurveIndex set"));
        if (inputChanged)
            MONKEY_CHECK(resultTexts() == QStringList({QString(), QString(), QString()}),
                         QStringLiteral("results not emptied: ") + resultTexts().join(u", "));
        if (graphTimeChanged)
            MONKEY_CHECK(resultTexts() == resultsBefore, QStringLiteral("a graph time edit changed the results"));
        const std::size_t samples = m_window->TimeValues.size();
        MONKEY_CHECK((samples == 0 || samples == SampleCount) && m_window->StretchValues.size() == samples,
                     QStringLiteral("%1 times and %2 stretches").arg(samples).arg(m_window->StretchValues.size()));
#undef MONKEY_CHECK
    }

    // The monkey must have met every box, or it tested less than it claims.
    QStringList seen;
    for (auto it = m_boxCounts.cbegin(); it != m_boxCounts.cend(); ++it)
        seen.append(QStringLiteral("%1: %2").arg(it.key()).arg(it.value()));
    qInfo("%d curves drawn, %d times past the sixth colour; boxes seen: %s", curvesDrawn, coloursWrapped,
          qPrintable(seen.join(QStringLiteral(", "))));
    QVERIFY2(curvesDrawn > 100, "the monkey hardly ever drew a curve");
    QVERIFY2(coloursWrapped > 0, "the monkey never drew more than six curves in a series");
    for (const QString &title : {InvalidParameters, DrawingError, AboutTitle, QCoreApplication::applicationName()})
        QVERIFY2(m_boxCounts.value(title) > 0, qPrintable(QStringLiteral("no box \"%1\" seen").arg(title)));
}

QTEST_MAIN(TestMonkey)
#include "tst_monkey.moc"
