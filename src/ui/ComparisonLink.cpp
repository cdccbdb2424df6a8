// SPDX-License-Identifier: GPL-3.0-or-later
#include "ComparisonLink.h"

#include "Errors.h"
#include "FormatResult.h"
#include "Graph.h"
#include "NumberText.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringList>

#include <cmath>
#include <optional>
#include <string>

namespace {

// Turns a comparison into the text of a link fragment and back, refusing on the way in whatever
// does not fit the format. Writing joins the version, the curves and the percent-encoded field
// texts with "&". Reading goes through readFragment, which checks length and version, then takes
// the parts one by one, handing curves to readCurve and field texts to percentDecoded. The first
// fault ends the reading with a Refusal, which read turns into the user's message. Both directions
// share the key names below, so a changed key changes the format.
constexpr auto VersionKey = "v";
constexpr auto CurveKey = "curve";
// By LinkedField.
constexpr std::array<const char *, LinkedFieldCount> FieldKeys = {"mass", "k", "x0", "t", "start", "end"};
constexpr std::size_t CurveValues = 6; // five numbers and a colour
// Quoted parts of a link are cut to this many characters: a message is one line.
constexpr qsizetype QuotedLength = 30;

// The ellipsis goes inside the quotation marks and comes on top of the limit: a text of 31
// characters shows its first 30 and the ellipsis.
QString quoted(const QString &text)
{
    if (text.size() <= QuotedLength)
        return u'"' + text + u'"';
    return u'"' + text.left(QuotedLength) + QStringLiteral("…\"");
}

// The number in the form FormatShortest writes with a point: a sign or none,
// digits, a point with digits or none, an exponent with a sign or none. A
// link holds nothing else where a number belongs, so anything looser (blanks,
// a comma, "inf") is refused rather than guessed at.
bool plainNumberText(const QString &text)
{
    // The position is shared with the lambda below, which moves it past a run of digits and tells
    // whether there was at least one. For "-1.5e3" it stops at 1 after the sign, 2, 3 after the
    // point, 4, 5 after the "e" and 6, the length, so the text is accepted. An empty text, ".5"
    // and "5." each fail for want of digits.
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto digits = [&] {
        const qsizetype from = i;
        while (i < n && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        return i > from;
    };
    if (i < n && text[i] == u'-')
        ++i;
    if (!digits())
        return false;
    if (i < n && text[i] == u'.') {
        ++i;
        if (!digits())
            return false;
    }
    if (i < n && (text[i] == u'E' || text[i] == u'e')) {
        ++i;
        if (i < n && (text[i] == u'-' || text[i] == u'+'))
            ++i;
        if (!digits())
            return false;
    }
    // Anything left over, as the "x" of "12x", makes the whole text no number.
    return i == n;
}

// "%", "&" and "=" must stay out of this set: the first marks an encoded byte, the other two
// divide the fragment into parts and names from values.
bool keptAsIs(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == ',';
}

QString percentEncoded(const QString &text)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    QString encoded;
    for (const char c : text.toUtf8()) {
        if (keptAsIs(c)) {
            encoded += QLatin1Char(c);
        } else {
            // A char may be signed, and a byte from 0x80 up would then give a negative index into
            // Hex. "é" is the bytes C3 A9 and becomes "%C3%A9".
            const auto byte = static_cast<unsigned char>(c);
            encoded += u'%';
            encoded += QLatin1Char(Hex[byte >> 4]);
            encoded += QLatin1Char(Hex[byte & 0xF]);
        }
    }
    return encoded;
}

// Takes lower-case digits too, though percentEncoded writes capitals only. The -1 for any other
// character is what percentDecoded tests for.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The text that @p encoded stands for; nothing where a '%' is not followed by
// two hexadecimal digits or the bytes are no UTF-8.
std::optional<QString> percentDecoded(const QString &encoded)
{
    const QByteArray bytes = encoded.toUtf8();
    QByteArray decoded;
    decoded.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '%') {
            decoded += bytes[i];
            continue;
        }
        // Both digits must lie within the text: "%4" has size 2 and is refused at i = 0, "%41" has
        // size 3 and gives 4 * 16 + 1 = 65, an "A".
        if (i + 2 >= bytes.size())
            return std::nullopt;
        const int high = hexValue(bytes[i + 1]);
        const int low = hexValue(bytes[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // Stateless makes a sequence cut off at the end an error instead of something kept for a next
    // call. The error can be asked for only after the conversion to QString has run.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(decoded);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

// Returned inside an optional, where an empty one means success: a value is the failure, not the
// result.
struct Refusal
{
    ComparisonLink::Problem problem;
    QString reason; // completes "The link cannot be opened: "
};

// One curve's six values; a refusal names the curve by its place in the link.
std::optional<Refusal> readCurve(const QString &value, std::size_t number, LinkedCurve &curve)
{
    const QStringList values = value.split(u',');
    if (static_cast<std::size_t>(values.size()) != CurveValues)
        return Refusal{ComparisonLink::Problem::Malformed,
                       QStringLiteral("curve %1 has %2 values, not %3 (five numbers and a colour)")
                           .arg(number)
                           .arg(values.size())
                           .arg(CurveValues)};
    // The count checked above makes the indexing here and the back() further down valid.
    std::array<double, CurveValues - 1> numbers{};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const QString &text = values[static_cast<qsizetype>(i)];
        if (!plainNumberText(text))
            return Refusal{ComparisonLink::Problem::NotANumber,
                           QStringLiteral("%1 in curve %2 is not a number").arg(quoted(text)).arg(number)};
        try {
            numbers[i] = StrToFloat(text.toStdString(), NumberFormat{'.', ','});
        } catch (const Exception &) {
            return Refusal{ComparisonLink::Problem::NotANumber,
                           QStringLiteral("%1 in curve %2 is not a number").arg(quoted(text)).arg(number)};
        }
        // A text can have the right form and still be beyond a double, as "1e999" is.
        if (!std::isfinite(numbers[i]))
            return Refusal{ComparisonLink::Problem::NotANumber,
                           QStringLiteral("%1 in curve %2 is too large a number").arg(quoted(text)).arg(number)};
    }
    const QString &colour = values.back();
    std::optional<std::size_t> colourIndex;
    for (std::size_t i = 0; i < CurveColourNames.size(); ++i) {
        if (colour == QLatin1String(CurveColourNames[i]))
            colourIndex = i;
    }
    if (!colourIndex)
        return Refusal{
            ComparisonLink::Problem::Malformed,
            QStringLiteral("%1 in curve %2 is not one of the graph's colours").arg(quoted(colour)).arg(number)};
    // The order is that of LinkedCurve's members and of the values ComparisonLink::fragment
    // writes; all three must change together. The curve is assigned only once everything has been
    // accepted.
    curve = {numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], *colourIndex};
    return std::nullopt;
}

std::optional<Refusal> readFragment(const QString &fragment, Comparison &comparison)
{
    if (fragment.toUtf8().size() > ComparisonLink::MostFragmentBytes)
        return Refusal{ComparisonLink::Problem::TooLong,
                       QStringLiteral("it is longer than %1 kB").arg(ComparisonLink::MostFragmentBytes / 1024)};
    // Splitting an empty fragment still gives one empty part, so first() is valid and the version
    // check refuses it.
    const QStringList parts = fragment.split(u'&');
    const auto keyOf = [](const QString &part) { return part.section(u'=', 0, 0); };
    // The version first, so that a later format is told apart before its parts are read as damage.
    if (!parts.first().contains(u'=') || keyOf(parts.first()) != QLatin1String(VersionKey))
        return Refusal{
            ComparisonLink::Problem::Malformed,
            QStringLiteral("it does not begin with the version of its format (v=%1)").arg(ComparisonLink::Version)};
    const QString version = parts.first().section(u'=', 1);
    // Compared as text, so "01" or "1=2" is an unknown version too.
    if (version != QString::number(ComparisonLink::Version))
        return Refusal{ComparisonLink::Problem::UnknownVersion,
                       QStringLiteral("it is written in a format this Quivella does not know (version %1, not %2)")
                           .arg(quoted(version))
                           .arg(ComparisonLink::Version)};

    // Filled apart from the caller's comparison, which is replaced only at the end and so survives
    // any refusal.
    Comparison read;
    // Kept separately because an empty field text is valid and cannot stand for a missing one.
    std::array<bool, LinkedFieldCount> given{};
    for (qsizetype p = 1; p < parts.size(); ++p) {
        const QString &part = parts[p];
        // Only the first "=" divides; later ones belong to the value. An empty part, as after a
        // trailing "&", has none and is refused.
        const qsizetype equals = part.indexOf(u'=');
        if (equals < 0)
            return Refusal{ComparisonLink::Problem::Malformed,
                           QStringLiteral("%1 is not a name=value pair").arg(quoted(part))};
        const QString key = part.left(equals);
        const QString value = part.mid(equals + 1);
        if (key == QLatin1String(CurveKey)) {
            // Tested before the curve is read, so the 101st is refused for the count whatever it
            // contains.
            if (read.curves.size() == ComparisonLink::MostCurves)
                return Refusal{ComparisonLink::Problem::TooManyCurves,
                               QStringLiteral("it holds more than %1 curves").arg(ComparisonLink::MostCurves)};
            LinkedCurve curve;
            if (auto refusal = readCurve(value, read.curves.size() + 1, curve))
                return refusal;
            read.curves.push_back(curve);
            continue;
        }
        std::optional<std::size_t> field;
        for (std::size_t f = 0; f < FieldKeys.size(); ++f) {
            if (key == QLatin1String(FieldKeys[f]))
                field = f;
        }
        // A second "v=" ends up here as well, since the loop starts after the version.
        if (!field)
            return Refusal{ComparisonLink::Problem::Malformed,
                           QStringLiteral("it holds a part called %1, which Quivella does not know").arg(quoted(key))};
        if (given[*field])
            return Refusal{ComparisonLink::Problem::Malformed,
                           QStringLiteral("it gives the field %1 twice").arg(quoted(key))};
        const std::optional<QString> text = percentDecoded(value);
        if (!text)
            return Refusal{ComparisonLink::Problem::Malformed,
                           QStringLiteral("the field %1 is not percent-encoded UTF-8").arg(quoted(key))};
        given[*field] = true;
        read.fields[*field] = *text;
    }
    // All six fields are required, while a link without curves is accepted.
    for (std::size_t f = 0; f < FieldKeys.size(); ++f) {
        if (!given[f])
            return Refusal{ComparisonLink::Problem::Malformed,
                           QStringLiteral("the field %1 is missing").arg(quoted(QLatin1String(FieldKeys[f])))};
    }
    comparison = std::move(read);
    return std::nullopt;
}

} // namespace

QString ComparisonLink::fragment(const Comparison &comparison)
{
    QStringList parts{QLatin1String(VersionKey) + u'=' + QString::number(Version)};
    for (const LinkedCurve &curve : comparison.curves) {
        QStringList values;
        for (const double value : {curve.mass, curve.springConstant, curve.stretch0, curve.start, curve.end})
            values.append(QString::fromStdString(FormatShortest(value, '.')));
        // The remainder keeps the index within the table, so the name written is one that
        // readCurve finds.
        values.append(QLatin1String(CurveColourNames[curve.colourIndex % CurveColourNames.size()]));
        parts.append(QLatin1String(CurveKey) + u'=' + values.join(u','));
    }
    for (std::size_t f = 0; f < FieldKeys.size(); ++f)
        parts.append(QLatin1String(FieldKeys[f]) + u'=' + percentEncoded(comparison.fields[f]));
    return parts.join(u'&');
}

// Sets the problem and the message in both outcomes, so nothing from an earlier call lingers. The
// full stop is added here; a Refusal's reason comes without one.
bool ComparisonLink::read(const QString &fragment, Comparison &comparison, Problem &problem, QString &message)
{
    const std::optional<Refusal> refusal = readFragment(fragment, comparison);
    if (!refusal) {
        problem = Problem::None;
        message.clear();
        return true;
    }
    problem = refusal->problem;
    message = QStringLiteral("The link cannot be opened: %1.").arg(refusal->reason);
    return false;
}
