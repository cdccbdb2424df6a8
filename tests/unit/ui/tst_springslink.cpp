// SPDX-License-Identifier: GPL-3.0-or-later
// A comparison handed on as a link and opened again: the same picture,
// colours included, the same curves to the bit, the field texts as they
// were and no results; the boxes a curve shows on the way each closed before
// the next curve. A link that holds no comparison shows one box and changes
// nothing. Run under a locale with a point and one with a comma
// (QUIVELLA_TEST_DECIMAL), as the numbers are typed in the user's symbol.

#include "CommandCase.h"

#include "ImageWidget.h"

#include <QImage>

#include <bit>
#include <cstdint>

namespace {

const QString Address = QStringLiteral("http://school.example/physics/quivella/index.html");
const QChar Decimal = QLatin1Char(QUIVELLA_TEST_DECIMAL);

// The graph's colours, as the help document names them: blue, red, lime, fuchsia, aqua, green.
constexpr QRgb Colours[] = {0xFF0000FF, 0xFFFF0000, 0xFF00FF00, 0xFFFF00FF, 0xFF00FFFF, 0xFF008000};

QString local(QString text) { return text.replace(u'.', Decimal); }

void type(TfSprings &window, const QStringList &curve)
{
    QLineEdit *const edits[] = {window.edBlocMass, window.edSpringConstant, window.edSpringStretch0,
                                window.edGraphTimeStart, window.edGraphTimeEnd};
    for (int i = 0; i < 5; ++i)
        edits[i]->setText(local(curve[i]));
}

QStringList boxTexts(const QList<BoxRecord> &boxes)
{
    QStringList texts;
    for (const BoxRecord &box : boxes)
        texts.append(box.text);
    return texts;
}

QList<int> colourIndices(const TfSprings &window)
{
    QList<int> colours;
    for (const CurveRecord &curve : window.DrawnCurves)
        colours.append(static_cast<int>(curve.colourIndex));
    return colours;
}

// The parameters of the curves on the graph, bit for bit.
QList<std::uint64_t> curveBits(const TfSprings &window)
{
    QList<std::uint64_t> bits;
    for (const CurveRecord &curve : window.DrawnCurves) {
        for (const double value : {curve.mass, curve.springConstant, curve.stretch0, curve.start, curve.end})
            bits.append(std::bit_cast<std::uint64_t>(value));
    }
    return bits;
}

QImage picture(const TfSprings &window) { return window.imDraw->picture().convertToFormat(QImage::Format_ARGB32); }

// The picture with each colour of @p changes (pairs of indices: from, to) painted in the other.
QImage recoloured(QImage image, const QList<int> &changes)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            for (qsizetype c = 0; c + 1 < changes.size(); c += 2) {
                if (image.pixel(x, y) == Colours[changes[c]]) {
                    image.setPixel(x, y, Colours[changes[c + 1]]);
                    break;
                }
            }
        }
    }
    return image;
}

} // namespace

class TestSpringsLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void opensTheComparison_data();
    void opensTheComparison();
    void refusesWhatIsNoComparison_data();
    void refusesWhatIsNoComparison();

private:
    TfSprings *m_window = nullptr;
};

void TestSpringsLink::init()
{
    m_window = new TfSprings;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QCOMPARE(m_window->numberFormat().decimalSeparator, QUIVELLA_TEST_DECIMAL);
}

void TestSpringsLink::cleanup()
{
    delete m_window;
    m_window = nullptr;
}

void TestSpringsLink::opensTheComparison_data()
{
    QTest::addColumn<QList<QStringList>>("typed"); // the curves a person types and draws, with points
    QTest::addColumn<QStringList>("fields");       // the six field texts then, with points
    QTest::addColumn<QString>("fragment");         // a link written by hand; empty: the window's own link
    QTest::addColumn<QStringList>("boxes");        // the boxes drawing the curves shows, each way
    QTest::addColumn<QList<int>>("colours");       // of the curves on the graph after opening the link
    QTest::addColumn<QList<int>>("recolour");      // colours of the typed picture that the link's has otherwise

    // Texts a link written by hand gives as they are, in either locale.
    const QStringList plainFields = {"1", "1", "5", "", "0", "10"};
    const QString plainFieldsText = QStringLiteral("&mass=1&k=1&x0=5&t=&start=0&end=10");

    QTest::newRow("three curves, copied and opened") << QList<QStringList>{{"1", "1", "0.1", "0", "10"},
                                                                           {"1", "1", "0.05", "0", "10"},
                                                                           {"0.5", "1", "0.08", "0", "10"}}
                                                     << QStringList{"0.7", "2", "0.02", "1.5", "0", "10"} << QString()
                                                     << QStringList() << QList<int>{0, 1, 2} << QList<int>();
    QTest::newRow("seven curves, the colours go round")
        << QList<QStringList>{{"1", "1", "0.1", "0", "10"},   {"1", "2", "0.1", "0", "10"},
                              {"1", "3", "0.1", "0", "10"},   {"1", "4", "0.1", "0", "10"},
                              {"1", "5", "0.1", "0", "10"},   {"1", "6", "0.1", "0", "10"},
                              {"1", "7", "0.1", "0.5", "9.5"}}
        << plainFields << QString() << QStringList() << QList<int>{0, 1, 2, 3, 4, 5, 0} << QList<int>();
    QTest::newRow("numbers of 17 digits")
        << QList<QStringList>{{"0.30000000000000004", "40.00000000000001", "0.09999999999999999", "0.1",
                               "9.999999999999998"},
                              {"1.0000000000000002", "1", "-0.07", "0", "1.7976931348623157e-5"}}
        << QStringList{"0.30000000000000004", " 40 ", "1e-1", "x", "", "10"} << QString() << QStringList()
        << QList<int>{0, 1} << QList<int>();
    QTest::newRow("nothing drawn, the field texts alone")
        << QList<QStringList>() << QStringList{"2", "40", "-0.1", "3", "0", "5"} << QString() << QStringList()
        << QList<int>() << QList<int>();
    QTest::newRow("texts that are no numbers, markup among them")
        << QList<QStringList>{{"1", "1", "0.1", "0", "10"}}
        << QStringList{"<img src=x onerror=alert(1)>", "50%", "#2", "a&b=c", QStringLiteral("ü €"), " "} << QString()
        << QStringList() << QList<int>{0} << QList<int>();
    QTest::newRow("a curve refused on the way")
        << QList<QStringList>{{"1", "1", "0.1", "0", "10"}, {"1", "1", "0.5", "0", "10"}, {"1", "1", "0.05", "0", "10"}}
        << plainFields
        << QStringLiteral("v=1&curve=1,1,0.1,0,10,blue&curve=1,1,0.5,0,10,red&curve=1,1,0.05,0,10,red") +
               plainFieldsText
        << QStringList{"Curve will not fit on drawing area!"} << QList<int>{0, 1} << QList<int>();
    QTest::newRow("a curve with invalid parameters on the way")
        << QList<QStringList>{{"1", "1", "0.1", "0", "10"}, {"0", "1", "0.5", "0", "10"}, {"1", "1", "0.05", "0", "10"}}
        << plainFields
        << QStringLiteral("v=1&curve=1,1,0.1,0,10,blue&curve=0,1,0.5,0,10,red&curve=1,1,0.05,0,10,red") +
               plainFieldsText
        << QStringList{"Bloc mass missing or invalid!"} << QList<int>{0, 1} << QList<int>();
    // Where a curve was left out of the series (a zoom's redraw leaves out
    // one that would fault), the next one kept its colour.
    QTest::newRow("a colour left out") << QList<QStringList>{{"1", "1", "0.1", "0", "10"},
                                                             {"1", "1", "0.05", "0", "10"}}
                                       << plainFields
                                       << QStringLiteral("v=1&curve=1,1,0.1,0,10,blue&curve=1,1,0.05,0,10,lime") +
                                              plainFieldsText
                                       << QStringList() << QList<int>{0, 2} << QList<int>{1, 2};
    // The first curve sets the scale whatever its colour: the second, half
    // as large, is drawn at half the height, as after a plain Clear and Draw.
    QTest::newRow("a series that starts with fuchsia")
        << QList<QStringList>{{"1", "1", "0.1", "0", "10"}, {"1", "1", "0.05", "0", "10"}} << plainFields
        << QStringLiteral("v=1&curve=1,1,0.1,0,10,fuchsia&curve=1,1,0.05,0,10,aqua") + plainFieldsText << QStringList()
        << QList<int>{3, 4} << QList<int>{0, 3, 1, 4};
}

void TestSpringsLink::opensTheComparison()
{
    QFETCH(QList<QStringList>, typed);
    QFETCH(QStringList, fields);
    QFETCH(QString, fragment);
    QFETCH(QStringList, boxes);
    QFETCH(QList<int>, colours);
    QFETCH(QList<int>, recolour);

    // The comparison as a person draws it.
    QList<BoxRecord> typingBoxes;
    for (const QStringList &curve : typed) {
        type(*m_window, curve);
        typingBoxes += clickCommand(*m_window, Command::Draw);
    }
    QCOMPARE(boxTexts(typingBoxes), boxes);
    const QList<QLineEdit *> edits = inputEdits(*m_window);
    for (qsizetype i = 0; i < edits.size(); ++i)
        edits[i]->setText(local(fields[i]));
    const QImage drawn = recoloured(picture(*m_window), recolour);
    const QList<std::uint64_t> bits = curveBits(*m_window);
    QStringList texts;
    for (const QLineEdit *edit : edits)
        texts.append(edit->text());

    QString link = m_window->comparisonLink(Address + QStringLiteral("#an-old-fragment"));
    QVERIFY2(link.startsWith(Address + u'#') && link.count(u'#') == 1, qPrintable(link));
    if (!fragment.isEmpty())
        link = Address + u'#' + fragment;

    // Something else on the screen before the link is opened: another
    // series, at another scale, in other colours.
    QTest::mouseClick(m_window->btClear, Qt::LeftButton);
    clickCommand(*m_window, Command::Draw);
    type(*m_window, {"2", "3", "0.3", "1", "8"});
    clickCommand(*m_window, Command::Draw);
    for (QLineEdit *edit : edits)
        edit->setText(QStringLiteral("junk"));
    prepare(*m_window, {"9", "9", "9", "9", "9", "9"});

    BoxWatcher watcher;
    m_window->openComparison(link.mid(link.indexOf(u'#') + 1));
    QCOMPARE(boxTexts(watcher.boxes()), boxes);
    QVERIFY(picture(*m_window) == drawn);
    QCOMPARE(colourIndices(*m_window), colours);
    QCOMPARE(curveBits(*m_window), bits);
    QStringList after;
    for (const QLineEdit *edit : edits)
        after.append(edit->text());
    QCOMPARE(after, texts);
    QCOMPARE(resultTexts(*m_window), QStringList({"", "", ""}));

    // The link of what was opened is the link opened.
    if (fragment.isEmpty())
        QCOMPARE(m_window->comparisonLink(Address), link);
}

void TestSpringsLink::refusesWhatIsNoComparison_data()
{
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<bool>("refused");

    const QString fields = QStringLiteral("&mass=1&k=1&x0=0.1&t=&start=0&end=10");
    QTest::newRow("no fragment") << QString() << false;
    QTest::newRow("a later format") << QStringLiteral("v=2&curve=1,1,0.1,0,10,blue") + fields << true;
    QTest::newRow("fields missing") << QStringLiteral("v=1&curve=1,1,0.1,0,10,blue&mass=1") << true;
    QTest::newRow("not a number") << QStringLiteral("v=1&curve=1,one,0.1,0,10,blue") + fields << true;
    QTest::newRow("markup for a number") << QStringLiteral("v=1&curve=1,1,<img src=x onerror=alert(1)>,0,10,blue") +
                                                fields
                                         << true;
    const auto curves = [](int count) {
        QString text = QStringLiteral("v=1");
        for (int i = 0; i < count; ++i)
            text += QStringLiteral("&curve=1,1,0.1,0,10,blue");
        return text;
    };
    QTest::newRow("10,000 curves") << curves(10000) + fields << true;
    QTest::newRow("101 curves") << curves(101) + fields << true;
}

void TestSpringsLink::refusesWhatIsNoComparison()
{
    QFETCH(QString, fragment);
    QFETCH(bool, refused);

    type(*m_window, {"1", "1", "0.1", "0", "10"});
    clickCommand(*m_window, Command::Draw);
    prepare(*m_window, {"a", "b", "c", "d", "e", "f"});
    const QImage before = picture(*m_window);
    const QList<std::uint64_t> bits = curveBits(*m_window);

    BoxWatcher watcher;
    m_window->openComparison(fragment);
    const QList<BoxRecord> boxes = watcher.boxes();
    QCOMPARE(boxes.size(), refused ? 1 : 0);
    if (refused) {
        QCOMPARE(boxes[0].title, QStringLiteral("Comparison link"));
        QCOMPARE(boxes[0].icon, QMessageBox::Critical);
        QVERIFY2(boxes[0].text.startsWith(QStringLiteral("The link cannot be opened: ")) &&
                     !boxes[0].text.contains(u'\n'),
                 qPrintable(boxes[0].text));
    }
    QVERIFY(picture(*m_window) == before);
    QCOMPARE(curveBits(*m_window), bits);
    QStringList texts;
    for (const QLineEdit *edit : inputEdits(*m_window))
        texts.append(edit->text());
    QCOMPARE(texts, QStringList({"a", "b", "c", "d", "e", "f"}));
    QCOMPARE(resultTexts(*m_window), OldResults);
}

QTEST_MAIN(TestSpringsLink)
#include "tst_springslink.moc"
