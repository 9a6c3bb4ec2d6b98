/*
 * Validates crosshair profile names, detects collisions and proposes free names for new and copied
 * profiles. Every comparison goes through crosshairNameKey, so taken sets hold keys rather than
 * names. crosshairNameStem trims each candidate to a length limit without leaving a high surrogate
 * at the end. crosshairSuggestedName appends a space and the next free number after the highest
 * numbered variant in the taken set, and crosshairCopyBase strips an existing copy pattern before
 * applying the translated one.
 */
#include "crosshairnames.h"

#include "crosshairlibrary.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

namespace orvanel::crosshair {
namespace {

// Numbers above this in a taken name are not treated as a numbered variant, so a stray huge
// number cannot push every suggestion out of range.
constexpr qint64 kHighestCountedNumber = 1'000'000;
// Upper end of the numbers tried; since a counted number is at most one million, at least 999,999
// numbers remain, none longer than seven digits.
constexpr qint64 kHighestOfferedNumber = 1'999'999;
// Room for the copy pattern and a space with up to seven digits within the 80-unit limit.
constexpr int kCopyBudget = 74;

// Marked for the catalogue under "Orvanel"; used both as the English source to recognise and,
// translated, as the pattern applied.
const char *const kCopyPattern = QT_TRANSLATE_NOOP("Orvanel", "%1 copy");

QString numbered(const QString &stem, qint64 number)
{
    const QString suffix = QLatin1Char(' ') + QString::number(number);
    // The stem is cut so that stem, space and number fit kMaxNameLength; with a limit of 80 and
    // number 12, the stem keeps at most 77 units.
    return crosshairNameStem(stem, kMaxNameLength - int(suffix.size())) + suffix;
}

} // namespace

bool crosshairNameValid(const QString &name)
{
    // Length counts UTF-16 units. A name of only spaces fails, and so does one holding a NUL
    // character.
    return !name.trimmed().isEmpty() && name.size() <= kMaxNameLength && !name.contains(QChar(u'\0'));
}

QString crosshairNameKey(const QString &name)
{
    // Collapses inner whitespace, then applies NFKC and case folding, so "Red  Dot" and "red dot"
    // share one key.
    return name.simplified().normalized(QString::NormalizationForm_KC).toCaseFolded();
}

QSet<QString> crosshairTakenNames(const QJsonObject &library, const QString &exceptId)
{
    // The English label and its current translation of each built-in shape are both taken, so no
    // profile can reuse either. Profile exceptId is left out so it can keep its own name.
    QSet<QString> taken;
    for (const QString &shape : crosshairShapes()) {
        const char *label = crosshairStyleLabel(shape);
        taken.insert(crosshairNameKey(QString::fromUtf8(label)));
        taken.insert(crosshairNameKey(QCoreApplication::translate(kTranslationContext, label)));
    }
    const QJsonObject profiles = crosshairSection(library, "profiles");
    for (auto it = profiles.begin(); it != profiles.end(); ++it) {
        if (it.key() != exceptId)
            taken.insert(crosshairNameKey(it.value().toObject().value(QLatin1String("name")).toString()));
    }
    return taken;
}

QString crosshairNameError(const QString &name, const QJsonObject &library, const QString &exceptId)
{
    if (!crosshairNameValid(name))
        return QCoreApplication::translate("orvanel::CrosshairProfiles", "Enter a name of 1–80 characters.");
    if (crosshairTakenNames(library, exceptId).contains(crosshairNameKey(name)))
        return QCoreApplication::translate("orvanel::CrosshairProfiles",
                                           "A crosshair profile with this name already exists.");
    return QString();
}

QString crosshairNameStem(const QString &text, int limit)
{
    // A negative limit gives an empty stem. A stem ending on a high surrogate loses that unit, so
    // it never ends inside a surrogate pair.
    QString stem = limit < text.size() ? text.left(std::max(limit, 0)) : text;
    if (!stem.isEmpty() && stem.back().isHighSurrogate())
        stem.chop(1);
    return stem;
}

QString crosshairSuggestedName(const QString &base, const QSet<QString> &taken)
{
    const QString stem = crosshairNameStem(base.trimmed(), kMaxNameLength);
    if (stem.isEmpty())
        return QString();

    // Starts at 1 when the bare stem is taken, so the first offer is then number 2; 0 means the
    // stem is free.
    qint64 highest = taken.contains(crosshairNameKey(stem)) ? 1 : 0;
    static const QRegularExpression variant(QRegularExpression::anchoredPattern(QStringLiteral("(.*) ([1-9][0-9]*)")));
    // A taken key of the form text, space, positive number counts when its text equals the key of
    // the stem cut for that number's suffix. With base "Ring", the label "Ring" gives 1, a taken
    // "ring 3" raises it to 3, and "Ring 4" is offered if free.
    for (const QString &key : taken) {
        const QRegularExpressionMatch match = variant.match(key);
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const qint64 number = match.captured(2).toInt(&ok);
        if (!ok || number > kHighestCountedNumber)
            continue;
        const QString suffix = QLatin1Char(' ') + QString::number(number);
        const QString prefix = crosshairNameStem(stem, kMaxNameLength - int(suffix.size()));
        if (match.captured(1) == crosshairNameKey(prefix))
            highest = std::max(highest, number);
    }
    // Returns the stem itself when neither it nor any counted variant is taken.
    if (highest == 0)
        return stem;
    // Counts up from highest + 1, skipping taken names; an empty result means every number up to
    // kHighestOfferedNumber is used.
    for (qint64 number = highest + 1; number <= kHighestOfferedNumber; ++number) {
        const QString candidate = numbered(stem, number);
        if (!taken.contains(crosshairNameKey(candidate)))
            return candidate;
    }
    return QString();
}

QString crosshairCopyBase(const QString &name)
{
    const QString translated = QCoreApplication::translate("Orvanel", kCopyPattern);
    QString base = name;
    // The English pattern is tried first, then the translation. A name already in either form,
    // with or without a trailing number, yields its inner part as base, so "Ring copy 2" becomes
    // "Ring copy" rather than "Ring copy 2 copy".
    for (const QString &pattern : {QString::fromLatin1(kCopyPattern), translated}) {
        const qsizetype marker = pattern.indexOf(QLatin1String("%1"));
        // A pattern without %1 cannot be matched, so it is skipped.
        if (marker < 0)
            continue;
        const QRegularExpression copy(QRegularExpression::anchoredPattern(
            QRegularExpression::escape(pattern.left(marker)) + QLatin1String("(.+)")
            + QRegularExpression::escape(pattern.mid(marker + 2)) + QLatin1String("(?: [1-9][0-9]*)?")));
        const QRegularExpressionMatch match = copy.match(name);
        if (match.hasMatch()) {
            base = match.captured(1);
            break;
        }
    }
    // The base is cut to the budget less the pattern's length: with "%1 copy" (7 units), at most
    // 67 units of base remain, which leaves room for a numbered suffix within the limit.
    base = crosshairNameStem(base, kCopyBudget - int(translated.size()));
    QString result = translated;
    return result.replace(QLatin1String("%1"), base);
}

} // namespace orvanel::crosshair
