// SPDX-License-Identifier: GPL-3.0-or-later
// A comparison written as a link's fragment and read back: every double to
// the bit, every field text as typed; and each kind of fragment that must be
// refused, refused with the comparison left alone.
#include "ComparisonLink.h"

#include <QTest>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

// Checks the link format from both sides: a Comparison is turned into a fragment and read back,
// hand-written fragments are read, and bad ones must be refused. Rows from the _data functions
// reach the tests as QFETCH values, which is why Comparison and Problem are declared as metatypes.
// The accepting tests compare curves through curveDifference() and field texts as plain strings.
// The refusing test compares the reported problem and checks that the caller's Comparison is
// unchanged. The size limits come from ComparisonLink's own constants, so the rows that sit
// exactly on a limit move with it.
Q_DECLARE_METATYPE(Comparison)
Q_DECLARE_METATYPE(ComparisonLink::Problem)

namespace {

// The graph's colours by their index, as the help document lists them.
enum Colour : std::size_t { Blue, Red, Lime, Fuchsia, Aqua, Green };

// The argument order is the array order, and QCOMPARE on the arrays relies on it: mass, k, x0, t,
// start, end. A swapped pair here would make the rows expect the wrong field.
std::array<QString, LinkedFieldCount> fields(const QString &mass, const QString &k, const QString &x0, const QString &t,
                                             const QString &start, const QString &end)
{
    return {mass, k, x0, t, start, end};
}

// Must say the same as PlainFieldsText below, since rows that append that text expect these
// values.
const std::array<QString, LinkedFieldCount> PlainFields = fields("1", "40", "0.1", "2", "0", "10");

// Comparing the 64-bit patterns tells 0.0 from -0.0, which == calls equal, and shows a difference
// in the last digit.
bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// QCOMPARE of doubles is fuzzy and takes -0 for 0: the curves are compared bit for bit.
QString curveDifference(const std::vector<LinkedCurve> &got, const std::vector<LinkedCurve> &expected)
{
    // The sizes are compared first because the loop uses got's index for expected as well.
    if (got.size() != expected.size())
        return QStringLiteral("%1 curves, not %2").arg(got.size()).arg(expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        const LinkedCurve &a = got[i];
        const LinkedCurve &b = expected[i];
        const double gotValues[] = {a.mass, a.springConstant, a.stretch0, a.start, a.end};
        const double expectedValues[] = {b.mass, b.springConstant, b.stretch0, b.start, b.end};
        for (std::size_t v = 0; v < 5; ++v) {
            // 17 significant digits are enough to tell any two different doubles apart, so the
            // message never shows the same number on both sides for a mismatch.
            if (!sameBits(gotValues[v], expectedValues[v]))
                return QStringLiteral("curve %1, value %2: %3, not %4")
                    .arg(i + 1)
                    .arg(v + 1)
                    .arg(gotValues[v], 0, 'g', 17)
                    .arg(expectedValues[v], 0, 'g', 17);
        }
        if (a.colourIndex != b.colourIndex)
            return QStringLiteral("curve %1: colour %2, not %3").arg(i + 1).arg(a.colourIndex).arg(b.colourIndex);
    }
    // An empty string means no difference; callers test it with isEmpty().
    return {};
}

// A fragment of a link as a browser keeps it: nothing but what a URL's
// fragment holds unencoded, and "%" only before two hexadecimal digits.
bool urlSafe(const QString &fragment)
{
    for (qsizetype i = 0; i < fragment.size(); ++i) {
        const QChar c = fragment[i];
        if (c == u'%') {
            // Both digits must lie inside the string: in "a%4" the "%" is at 1 and 1 + 2 reaches
            // the size 3, so it is refused before fragment[i + 2] is read.
            if (i + 2 >= fragment.size() || !isxdigit(fragment[i + 1].toLatin1()) ||
                !isxdigit(fragment[i + 2].toLatin1()))
                return false;
            // Moves on by one character only; the two digits then pass the letter-or-digit check
            // below by themselves.
            continue;
        }
        // The limit of 128 is needed because isLetterOrNumber() also accepts letters such as "ü".
        // "+" is not in the list, so a written exponent or text holding a bare "+" fails the round
        // trip.
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && !QStringLiteral("-._~,=&").contains(c))
            return false;
    }
    return true;
}

// Gives count equal curve parts of 25 characters, each with its leading "&", to be appended after
// the version. A count of 0 gives an empty string.
QString curves(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("&curve=1,40,0.1,0,10,blue");
    return text;
}

// Starts with "&" so that it can follow "v=1" or a curve directly; a row that needs it at the
// front drops that character with mid(1).
const QString PlainFieldsText = QStringLiteral("&mass=1&k=40&x0=0.1&t=2&start=0&end=10");

} // namespace

// QTest runs the private slots as tests and calls the slot of the same name ending in _data first
// to fill the rows. Renaming one of a pair therefore means renaming both.
class TestComparisonLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void readsWhatIsWritten_data();
    void readsWhatIsWritten();
    void refused_data();
    void refused();
};

void TestComparisonLink::roundTrip_data()
{
    QTest::addColumn<Comparison>("comparison");

    // The ends of the subnormal range: the smallest double above zero, and the one just below the
    // smallest normal double.
    const double smallestSubnormal = std::numeric_limits<double>::denorm_min();
    const double largestSubnormal = std::nextafter(std::numeric_limits<double>::min(), 0.0);
    const double largest = std::numeric_limits<double>::max();

    // 0.1 + 0.2 is 0.30000000000000004; written with fewer digits it would read back as the
    // neighbouring double 0.3.
    QTest::newRow("17 digits") << Comparison{
        {{0.1 + 0.2, 1.0 / 3.0, 2.0 / 3.0, 0.1 * 3.0, 9.999999999999998, Blue},
         {1.0000000000000002, 40.00000000000001, -0.30000000000000004, 0.9999999999999999, 123456789.12345679, Red}},
        PlainFields};
    // The zeros are written as floating literals because -0 as an integer has no sign to keep. A
    // lost sign shows up only in the bit comparison.
    QTest::newRow("negative zero") << Comparison{{{1.0, 40.0, -0.0, -0.0, 10.0, Lime}}, PlainFields};
    QTest::newRow("subnormals") << Comparison{
        {{smallestSubnormal, largestSubnormal, -smallestSubnormal, 0.0, 2.0 * smallestSubnormal, Fuchsia}},
        PlainFields};
    // The end time is the double just below the largest, so rounding up while writing or reading
    // would show.
    QTest::newRow("huge") << Comparison{{{largest, 1e300, -largest, 1e22, 1.7976931348623155e308, Aqua}}, PlainFields};
    // The last two curves are equal in all values, so a reader or writer that merged duplicates
    // would fail on the count.
    QTest::newRow("every colour, the last one twice") << Comparison{{{1, 1, 0.1, 0, 10, Blue},
                                                                     {1, 1, 0.1, 0, 10, Red},
                                                                     {1, 1, 0.1, 0, 10, Lime},
                                                                     {1, 1, 0.1, 0, 10, Fuchsia},
                                                                     {1, 1, 0.1, 0, 10, Aqua},
                                                                     {1, 1, 0.1, 0, 10, Green},
                                                                     {1, 1, 0.1, 0, 10, Green}},
                                                                    PlainFields};
    // "100%25" must have its own "%" escaped, giving "100%2525"; left as it is, it would read back
    // as "100%". Likewise an unescaped "a&b=c" would be split into two parts.
    QTest::newRow("no curves, texts with the link's own characters")
        << Comparison{{}, fields("50%", "#1", "a&b=c", "x+y", "100%25", "?v=2&curve=")};
    // U+1F600 takes two QChars but is a single four-byte sequence in UTF-8, so escaping character
    // by character would break it.
    QTest::newRow("texts beyond ASCII") << Comparison{{{1, 1, 0.1, 0, 10, Blue}},
                                                      fields(QStringLiteral("0,5 µ"), QStringLiteral("40 N/m²"),
                                                             QStringLiteral("日本"), QStringLiteral("€"),
                                                             QStringLiteral("\U0001F600"), QStringLiteral("ü"))};
    // Blanks must not be trimmed, and an empty text must still be written as a part with nothing
    // after "=", since a missing field is refused.
    QTest::newRow("blank and empty texts") << Comparison{{}, fields(" ", "", "  1  ", "\t", "", " 0 ")};
    QTest::newRow("markup as text") << Comparison{
        {}, fields("<img src=x onerror=alert(1)>", "<b>", "\"'", "&amp;", "<script>", "\\")};
    // Passes only if this many curves also stay within the byte limit.
    std::vector<LinkedCurve> most(ComparisonLink::MostCurves, LinkedCurve{0.5, 40, 0.1, 0, 10, Red});
    QTest::newRow("the most curves a link holds") << Comparison{most, PlainFields};
}

void TestComparisonLink::roundTrip()
{
    QFETCH(Comparison, comparison);

    const QString fragment = ComparisonLink::fragment(comparison);
    QVERIFY2(urlSafe(fragment), qPrintable(fragment));
    Comparison read;
    // The problem and the message start out with wrong values, so the checks below prove that a
    // successful read resets both.
    ComparisonLink::Problem problem = ComparisonLink::Problem::Malformed;
    QString message = QStringLiteral("not cleared");
    QVERIFY2(ComparisonLink::read(fragment, read, problem, message), qPrintable(message));
    QCOMPARE(problem, ComparisonLink::Problem::None);
    QVERIFY(message.isEmpty());
    const QString difference = curveDifference(read.curves, comparison.curves);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(read.fields, comparison.fields);
}

// Fragments as a person writes them from the help document, or as a
// browser may hand them over (lower-case escapes, characters unescaped).
void TestComparisonLink::readsWhatIsWritten_data()
{
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<Comparison>("comparison");

    // Within a curve the comma separates values, so its numbers take a decimal point; a comma as
    // decimal symbol can stand only in the field texts. "t=" is a field that is present but empty.
    QTest::newRow("two curves, a decimal comma in the fields")
        << QStringLiteral("v=1&curve=1,40,0.1,0,10,blue&curve=0.5,40,-1.5E-5,2.5,1E3,fuchsia"
                          "&mass=0,5&k=40&x0=-0,1&t=&start=0&end=10")
        << Comparison{{{1, 40, 0.1, 0, 10, Blue}, {0.5, 40, -1.5e-5, 2.5, 1000, Fuchsia}},
                      fields("0,5", "40", "-0,1", "", "0", "10")};
    // After the version the fields may come in any order, yet they land in their fixed places in
    // the array.
    QTest::newRow("fields in another order, escapes in either case")
        << QStringLiteral("v=1&end=%c2%b5&start=%E2%82%AC&t=%25&x0=%20&k=%23&mass=%26")
        << Comparison{{}, fields("&", "#", " ", "%", QStringLiteral("€"), QStringLiteral("µ"))};
    // "+" stays a plus and does not become a blank. Only the first "=" ends a part's name, so
    // "start=x=y" gives the text "x=y".
    QTest::newRow("characters a browser leaves unescaped")
        << QStringLiteral("v=1&mass=ü&k=a+b&x0=(1)&t=;&start=x=y&end=!")
        << Comparison{{}, fields(QStringLiteral("ü"), "a+b", "(1)", ";", "x=y", "!")};
    // A plus sign is accepted inside an exponent, 4E+1 being 40, though refused_data() has it
    // refused in front of a number.
    QTest::newRow("exponent forms") << QStringLiteral("v=1&curve=1e2,4E+1,-2.5e-3,0,1E22,green") + PlainFieldsText
                                    << Comparison{{{100, 40, -2.5e-3, 0, 1e22, Green}}, PlainFields};
    // The longest fragment that is read: one text fills it up to its last byte.
    const QString head = QStringLiteral("v=1&mass=");
    const QString tail = QStringLiteral("&k=40&x0=0.1&t=2&start=0&end=10");
    // Head and tail take 9 + 31 = 40 characters, so the filler is the limit less 40. All are
    // ASCII, so characters and bytes count the same.
    const QString filler(ComparisonLink::MostFragmentBytes - head.size() - tail.size(), u'9');
    QTest::newRow("exactly 8 kB") << head + filler + tail
                                  << Comparison{{}, fields(filler, "40", "0.1", "2", "0", "10")};
}

void TestComparisonLink::readsWhatIsWritten()
{
    QFETCH(QString, fragment);
    QFETCH(Comparison, comparison);

    Comparison read;
    ComparisonLink::Problem problem = ComparisonLink::Problem::Malformed;
    QString message;
    QVERIFY2(ComparisonLink::read(fragment, read, problem, message), qPrintable(message));
    const QString difference = curveDifference(read.curves, comparison.curves);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(read.fields, comparison.fields);
}

// Apart from the bad spot a row is mostly well formed, so the expected problem also pins down
// which check answers when several could.
void TestComparisonLink::refused_data()
{
    using Problem = ComparisonLink::Problem;
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<ComparisonLink::Problem>("problem");

    const QString curve = QStringLiteral("&curve=1,40,0.1,0,10,blue");
    const QString v1 = QStringLiteral("v=1");

    QTest::newRow("empty") << QString() << Problem::Malformed;
    QTest::newRow("another page's anchor") << QStringLiteral("top") << Problem::Malformed;
    QTest::newRow("no version") << QStringLiteral("curve=1,40,0.1,0,10,blue") + PlainFieldsText << Problem::Malformed;
    // Holds the same parts as an accepted fragment; the order alone makes it malformed.
    QTest::newRow("version not first") << PlainFieldsText.mid(1) + QStringLiteral("&v=1") << Problem::Malformed;
    QTest::newRow("version 2") << QStringLiteral("v=2") + curve + PlainFieldsText << Problem::UnknownVersion;
    // The version counts as text: "01" is unknown, not read as the number 1.
    QTest::newRow("version 01") << QStringLiteral("v=01") + PlainFieldsText << Problem::UnknownVersion;
    QTest::newRow("version empty") << QStringLiteral("v=") + PlainFieldsText << Problem::UnknownVersion;
    QTest::newRow("a field missing") << v1 + curve + QStringLiteral("&mass=1&k=40&x0=0.1&t=2&start=0")
                                     << Problem::Malformed;
    QTest::newRow("no fields") << v1 + curve << Problem::Malformed;
    QTest::newRow("a field twice") << v1 + PlainFieldsText + QStringLiteral("&k=41") << Problem::Malformed;
    QTest::newRow("an unknown part") << v1 + PlainFieldsText + QStringLiteral("&colour=red") << Problem::Malformed;
    QTest::newRow("a part without =") << v1 + curve + QStringLiteral("&blue") + PlainFieldsText << Problem::Malformed;
    // The last "&" opens another part, which is empty and so has no "=".
    QTest::newRow("a trailing &") << v1 + PlainFieldsText + u'&' << Problem::Malformed;
    QTest::newRow("a curve of five values")
        << v1 + QStringLiteral("&curve=1,40,0.1,0,blue") + PlainFieldsText << Problem::Malformed;
    QTest::newRow("a curve of seven values")
        << v1 + QStringLiteral("&curve=1,40,0.1,0,10,20,blue") + PlainFieldsText << Problem::Malformed;
    QTest::newRow("a curve without a colour")
        << v1 + QStringLiteral("&curve=1,40,0.1,0,10,") + PlainFieldsText << Problem::Malformed;
    QTest::newRow("a colour the graph has not")
        << v1 + QStringLiteral("&curve=1,40,0.1,0,10,pink") + PlainFieldsText << Problem::Malformed;
    // 0 is the index of blue, but a link names its colours.
    QTest::newRow("a colour by number") << v1 + QStringLiteral("&curve=1,40,0.1,0,10,0") + PlainFieldsText
                                        << Problem::Malformed;
    QTest::newRow("a colour in capitals")
        << v1 + QStringLiteral("&curve=1,40,0.1,0,10,Blue") + PlainFieldsText << Problem::Malformed;
    // Each string takes the place of the mass and leaves six values, so the count is right and the
    // number is at fault. "1%2C5" stands for "1,5": had the escaped comma separated values, there
    // would be seven and the answer would be Malformed.
    for (const char *number : {"abc", "", " 1", "1 ", "+1", ".5", "5.", "1e", "1e+", "0x10", "inf", "-inf", "nan",
                               "1%2C5", "<img src=x onerror=alert(1)>"}) {
        QTest::addRow("mass %s", number) << v1 + QStringLiteral("&curve=%1,40,0.1,0,10,blue").arg(number) +
                                                PlainFieldsText
                                         << Problem::NotANumber;
    }
    // The largest double is about 1.8e308, so 1e309 overflows; it must be refused, not read as
    // infinity.
    QTest::newRow("end time beyond the doubles")
        << v1 + QStringLiteral("&curve=1,40,0.1,0,1e309,blue") + PlainFieldsText << Problem::NotANumber;
    // Four good curves come first, so refused() also shows that curves already read do not reach
    // the caller's Comparison.
    QTest::newRow("the fifth curve's stretch")
        << v1 + curves(4) + QStringLiteral("&curve=1,40,x,0,10,red") + PlainFieldsText << Problem::NotANumber;
    QTest::newRow("% without digits") << v1 + QStringLiteral("&mass=%zz&k=40&x0=0.1&t=2&start=0&end=10")
                                      << Problem::Malformed;
    // The mass is moved to the end so that the fragment stops after one digit of the escape.
    QTest::newRow("% cut short") << v1 + QStringLiteral("&k=40&x0=0.1&t=2&start=0&end=10&mass=%4")
                                 << Problem::Malformed;
    // The escapes are well formed, but the bytes FF and FE never occur in UTF-8.
    QTest::newRow("bytes that are no UTF-8")
        << v1 + QStringLiteral("&mass=%FF%FE&k=40&x0=0.1&t=2&start=0&end=10") << Problem::Malformed;
    // 101 curves of 25 bytes with the version and fields come to 2566 bytes, well below 8 kB, so
    // the count alone is refused.
    QTest::newRow("101 curves") << v1 + curves(101) + PlainFieldsText << Problem::TooManyCurves;
    // Breaks both limits with some 250,000 bytes; the length must be the problem reported.
    QTest::newRow("10,000 curves") << v1 + curves(10000) + PlainFieldsText << Problem::TooLong;
    const QString head = QStringLiteral("v=1&mass=");
    const QString tail = QStringLiteral("&k=40&x0=0.1&t=2&start=0&end=10");
    // One byte more than the longest fragment accepted above. In the row after it, half the free
    // bytes plus one, at two bytes a character, pass the limit by one or two bytes, while the
    // character count stays near half of it.
    QTest::newRow("8 kB and a byte") << head +
                                            QString(ComparisonLink::MostFragmentBytes - head.size() - tail.size() + 1,
                                                    u'9') +
                                            tail
                                     << Problem::TooLong;
    // Counted in bytes of UTF-8, as the browser sends them: two bytes each.
    QTest::newRow("8 kB of UTF-8 in fewer characters")
        << head + QString((ComparisonLink::MostFragmentBytes - head.size() - tail.size()) / 2 + 1, QChar(0xFC)) + tail
        << Problem::TooLong;
}

void TestComparisonLink::refused()
{
    QFETCH(QString, fragment);
    QFETCH(ComparisonLink::Problem, problem);

    // Filled with values unlike any row's, so that a read which clears or partly overwrites its
    // target before failing is noticed.
    const Comparison before{{{2, 3, 4, 5, 6, Aqua}}, fields("a", "b", "c", "d", "e", "f")};
    Comparison read = before;
    ComparisonLink::Problem found = ComparisonLink::Problem::None;
    QString message;
    QVERIFY(!ComparisonLink::read(fragment, read, found, message));
    QCOMPARE(found, problem);
    // A refusal must come with a message, and it must fit on one line.
    QVERIFY2(!message.isEmpty() && !message.contains(u'\n'), qPrintable(message));
    QVERIFY(read == before);
}

// Runs the tests without creating an application object, so nothing tested here may depend on one.
QTEST_APPLESS_MAIN(TestComparisonLink)
#include "tst_comparisonlink.moc"
