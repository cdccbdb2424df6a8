// SPDX-License-Identifier: GPL-3.0-or-later
// The help document against the program. Every text of the program that
// help/Quivella.html quotes, marked class="program", is one the program
// shows: a caption, a button or a menu command of its window, or a title or
// a line of one of its boxes. And every message the program shows in the
// situations the document's messages section lists is quoted there.
//
// The program's texts come from driving its own window, never from a copy
// here: a message changed in the program fails this test, which names the
// document's quote that no longer matches.

#include "BoxWatcher.h"
#include "Springs.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTest>
#include <QTextDocumentFragment>

#include <algorithm>
#include <memory>

#ifndef QUIVELLA_HELP_SOURCE
#error "QUIVELLA_HELP_SOURCE must name help/Quivella.html"
#endif

namespace {

const QString Document = QStringLiteral("help/Quivella.html");

enum class Command { Calculate, Draw };

// A situation the document's messages section describes: a command run on
// the six input texts (mass, spring constant, initial stretch, time, graph
// start and end time), after a curve drawn on the texts of before, if any.
struct Situation
{
    QString name;
    QStringList before;
    Command command;
    QStringList texts;
};

const QList<Situation> &situations()
{
    static const QList<Situation> all = {
        {"Calculate with an empty mass", {}, Command::Calculate, {"", "1", "0.1", "1", "0", "10"}},
        {"Calculate with a spring constant of 0", {}, Command::Calculate, {"1", "0", "0.1", "1", "0", "10"}},
        {"Calculate with a negative time", {}, Command::Calculate, {"1", "1", "0.1", "-1", "0", "10"}},
        {"Draw with an empty graph start time", {}, Command::Draw, {"1", "1", "0.1", "1", "", "10"}},
        {"Draw with a negative graph end time", {}, Command::Draw, {"1", "1", "0.1", "1", "0", "-10"}},
        {"Draw with the end time before the start time", {}, Command::Draw, {"1", "1", "0.1", "1", "5", "2"}},
        {"Draw a curve larger than the first of its series",
         {"1", "1", "0.1", "1", "0", "10"},
         Command::Draw,
         {"1", "1", "1", "1", "0", "10"}},
        {"Calculate with a mass that is not a number", {}, Command::Calculate, {"abc", "1", "0.1", "1", "0", "10"}},
        {"Calculate with a mass of nan", {}, Command::Calculate, {"nan", "1", "0.1", "1", "0", "10"}},
        {"Draw a flat first curve", {}, Command::Draw, {"1", "1", "0", "1", "0", "10"}},
        {"Calculate a time constant too large to show", {}, Command::Calculate, {"1e29", "1", "0.1", "1", "0", "10"}},
        {"Calculate with a period too small to tell from 0",
         {},
         Command::Calculate,
         {"1e-300", "1e300", "0.1", "1", "0", "10"}},
        {"Calculate with a result too large for the numbers",
         {},
         Command::Calculate,
         {"1e300", "1e-10", "0.1", "1", "0", "10"}},
    };
    return all;
}

// A quotation of the document: where it stands, and the text as a reader sees it.
struct Quote
{
    int line = 0;
    QString text;
};

// Each class="program" element of the document, its markup and entities
// read as Qt's rich text (the renderer's) reads them, spaces collapsed.
QList<Quote> documentQuotes(const QString &html)
{
    static const QRegularExpression quoted(QStringLiteral(R"(<(td|span)\b[^>]*\bclass="program"[^>]*>(.*?)</\1>)"),
                                           QRegularExpression::DotMatchesEverythingOption);
    QList<Quote> quotes;
    for (auto match = quoted.globalMatch(html); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        const int line = static_cast<int>(html.left(found.capturedStart()).count(u'\n')) + 1;
        const QString text = QTextDocumentFragment::fromHtml(found.captured(2)).toPlainText();
        for (const QString &part : text.split(u'\n')) {
            if (!part.simplified().isEmpty())
                quotes.append({line, part.simplified()});
        }
    }
    return quotes;
}

QStringList lines(const QString &text)
{
    QStringList kept;
    for (const QString &line : text.split(u'\n')) {
        if (!line.trimmed().isEmpty())
            kept.append(line.trimmed());
    }
    return kept;
}

QString withoutAccelerator(QString text) { return text.remove(u'&'); }

std::unique_ptr<TfSprings> shownWindow()
{
    auto window = std::make_unique<TfSprings>();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get()))
        return nullptr;
    return window;
}

// Enters the six texts and clicks the command's button; the boxes it showed.
QList<BoxRecord> run(TfSprings &window, Command command, const QStringList &texts)
{
    const QList<QLineEdit *> edits = {window.edBlocMass, window.edSpringConstant, window.edSpringStretch0,
                                      window.edCalcTime, window.edGraphTimeStart, window.edGraphTimeEnd};
    for (qsizetype i = 0; i < edits.size(); ++i)
        edits[i]->setText(texts.value(i));
    BoxWatcher watcher(QMessageBox::Ok);
    QTest::mouseClick(command == Command::Calculate ? window.btCalc : window.btDraw, Qt::LeftButton);
    return watcher.boxes();
}

} // namespace

class TestHelpQuotes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void everyQuoteIsShownByTheProgram_data();
    void everyQuoteIsShownByTheProgram();
    void everyMessageIsQuoted_data();
    void everyMessageIsQuoted();

private:
    void showTexts(const QStringList &texts);

    QList<Quote> m_quotes;
    QSet<QString> m_quoted;
    QSet<QString> m_shown;                  // every text the program showed
    QList<QList<BoxRecord>> m_messageBoxes; // the boxes of each situation, in its order
};

void TestHelpQuotes::showTexts(const QStringList &texts)
{
    for (const QString &text : texts) {
        if (!text.trimmed().isEmpty())
            m_shown.insert(text.trimmed());
    }
}

void TestHelpQuotes::initTestCase()
{
    QFile source(QStringLiteral(QUIVELLA_HELP_SOURCE));
    QVERIFY2(source.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(source.errorString()));
    m_quotes = documentQuotes(QString::fromUtf8(source.readAll()));
    QVERIFY2(!m_quotes.isEmpty(), "help/Quivella.html marks no text as class=\"program\"");
    for (const Quote &quote : m_quotes)
        m_quoted.insert(quote.text);

    // The window: its caption, the texts of its labels and buttons, its
    // menus and their commands, as "Menu > Command" too.
    const std::unique_ptr<TfSprings> window = shownWindow();
    QVERIFY(window);
    showTexts({window->windowTitle()});
    for (const QLabel *label : window->findChildren<QLabel *>())
        showTexts({label->text()});
    for (const QAbstractButton *button : window->findChildren<QAbstractButton *>())
        showTexts({withoutAccelerator(button->text())});
    for (const QAction *entry : window->menuBar()->actions()) {
        if (!entry->menu())
            continue;
        const QString menu = withoutAccelerator(entry->text());
        showTexts({menu});
        for (const QAction *command : entry->menu()->actions()) {
            const QString name = withoutAccelerator(command->text());
            showTexts({name, menu + QStringLiteral(" > ") + name});
        }
    }

    // The About box.
    {
        BoxWatcher watcher(QMessageBox::Ok);
        window->mHelpAbout->trigger();
        QCOMPARE(watcher.boxes().size(), 1);
        showTexts({watcher.boxes().front().title});
        showTexts(lines(watcher.boxes().front().text));
    }

    // The boxes of every situation, each on a window of its own, so that
    // each series of curves starts afresh.
    for (const Situation &situation : situations()) {
        const std::unique_ptr<TfSprings> fresh = shownWindow();
        QVERIFY(fresh);
        if (!situation.before.isEmpty()) {
            const QList<BoxRecord> first = run(*fresh, Command::Draw, situation.before);
            QVERIFY2(first.isEmpty(), qPrintable(situation.name + QStringLiteral(": the first curve showed a box")));
        }
        const QList<BoxRecord> boxes = run(*fresh, situation.command, situation.texts);
        for (const BoxRecord &box : boxes) {
            showTexts({box.title});
            showTexts(lines(box.text));
        }
        m_messageBoxes.append(boxes);
    }
}

void TestHelpQuotes::everyQuoteIsShownByTheProgram_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("quote");
    for (const Quote &quote : std::as_const(m_quotes))
        QTest::addRow("line %d: %s", quote.line, qPrintable(quote.text)) << quote.line << quote.text;
}

void TestHelpQuotes::everyQuoteIsShownByTheProgram()
{
    QFETCH(int, line);
    QFETCH(QString, quote);
    if (m_shown.contains(quote))
        return;
    // What the program shows that begins as the quote does, the longest
    // beginning in common first, to tell what the quoted text became.
    const auto common = [&quote](const QString &text) {
        qsizetype length = 0;
        while (length < quote.size() && length < text.size() && quote.at(length) == text.at(length))
            ++length;
        return length;
    };
    QStringList candidates;
    for (const QString &text : std::as_const(m_shown)) {
        if (text.section(u' ', 0, 0) == quote.section(u' ', 0, 0))
            candidates.append(text);
    }
    std::sort(candidates.begin(), candidates.end(), [&common](const QString &a, const QString &b) {
        return common(a) != common(b) ? common(a) > common(b) : a < b;
    });
    QStringList alike;
    for (const QString &text : candidates.first(std::min<qsizetype>(candidates.size(), 2)))
        alike.append(QStringLiteral("\"%1\"").arg(text));
    QFAIL(qPrintable(QStringLiteral("%1 line %2 quotes \"%3\", which the program does not show%4")
                         .arg(Document)
                         .arg(line)
                         .arg(quote, alike.isEmpty()
                                         ? QString()
                                         : QStringLiteral("; it shows ") + alike.join(QStringLiteral(", ")))));
}

void TestHelpQuotes::everyMessageIsQuoted_data()
{
    QTest::addColumn<qsizetype>("situation");
    for (qsizetype i = 0; i < situations().size(); ++i)
        QTest::addRow("%s", qPrintable(situations().at(i).name)) << i;
}

void TestHelpQuotes::everyMessageIsQuoted()
{
    QFETCH(qsizetype, situation);
    const QList<BoxRecord> &boxes = m_messageBoxes.at(situation);
    QVERIFY2(boxes.size() == 1,
             qPrintable(QStringLiteral("the program showed %1 boxes instead of one message").arg(boxes.size())));
    QStringList unquoted;
    for (const QString &line : lines(boxes.front().text)) {
        if (!m_quoted.contains(line))
            unquoted.append(QStringLiteral("\"%1\"").arg(line));
    }
    QVERIFY2(unquoted.isEmpty(),
             qPrintable(QStringLiteral("the program shows %1 in its box \"%2\", which %3 does not quote")
                            .arg(unquoted.join(QStringLiteral(", ")), boxes.front().title, Document)));
}

QTEST_MAIN(TestHelpQuotes)
#include "tst_helpquotes.moc"
