/*
 * Value checks shared by the feed's sections: timestamps, revisions, text, localized text,
 * language tags, number maps keyed by package id, and release years. Each failure throws through
 * require with a fixed message. textOf turns any non-string into an empty string, so a wrong type
 * fails the same checks as empty text. isIntegralNumber accepts only finite whole JSON numbers
 * within a closed range.
 */
#include "feedvalues.h"

#include "packages/packageerror.h"
#include "packages/validation.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace orvanel::feed {

using packages::require;

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isAsciiLetterOrDigit(QChar c)
{
    return isDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// "YYYY-MM-DDTHH:MM:SS" plus an optional fraction of one to three digits and the suffix "Z". Checked
// by hand: it runs for every timestamp of every entry, on several threads at once.
bool hasTimestampForm(QStringView text)
{
    // Each 'd' must be an ASCII digit, and every other position must match its character exactly.
    static constexpr char16_t pattern[] = u"dddd-dd-ddTdd:dd:dd";
    // 19 characters: the pattern's length without its terminator.
    constexpr qsizetype fixed = sizeof(pattern) / sizeof(pattern[0]) - 1;
    // At least the 19 fixed characters plus the closing 'Z'. A 20-character text ending in ":SSZ"
    // form leaves an empty fraction and is accepted.
    if (text.size() < fixed + 1 || text.back() != u'Z')
        return false;
    for (qsizetype i = 0; i < fixed; ++i) {
        if (pattern[i] == u'd' ? !isDigit(text[i]) : text[i] != QChar(pattern[i]))
            return false;
    }
    const QStringView fraction = text.mid(fixed, text.size() - fixed - 1);
    if (fraction.isEmpty())
        return true;
    // The fraction includes its dot, so 2 to 4 characters means 1 to 3 digits. For example, ".123"
    // passes and ".1234" is refused.
    if (fraction.size() < 2 || fraction.size() > 4 || fraction.front() != u'.')
        return false;
    return std::all_of(fraction.begin() + 1, fraction.end(), isDigit);
}

bool isLanguageTag(QStringView tag)
{
    // Splitting always yields at least one element, so front() is valid. An empty tag gives an
    // empty primary subtag and fails the size check.
    const QList<QStringView> subtags = tag.split(u'-');
    const QStringView primary = subtags.front();
    if (primary.size() < 2 || primary.size() > 3
        || !std::all_of(primary.begin(), primary.end(), [](QChar c) { return c >= u'a' && c <= u'z'; }))
        return false;
    // Every later subtag is 2 to 8 ASCII letters or digits. "pt-BR" passes; "en-" fails on its
    // empty second subtag.
    return std::all_of(subtags.begin() + 1, subtags.end(), [](QStringView subtag) {
        return subtag.size() >= 2 && subtag.size() <= 8 && std::all_of(subtag.begin(), subtag.end(), isAsciiLetterOrDigit);
    });
}

} // namespace

void rejectUnknownFields(const QJsonObject &object, const QStringList &allowed)
{
    // QJsonObject keeps its keys sorted, so the first offender named is the first in key order.
    for (auto it = object.begin(); it != object.end(); ++it)
        require(allowed.contains(it.key()), QStringLiteral("Unknown feed field: ") + it.key());
}

QDateTime parseTimestamp(const QJsonValue &value)
{
    const QString text = textOf(value);
    // The form check comes first, so a timestamp with an offset such as "+02:00" is refused with
    // the UTC message.
    require(value.isString() && hasTimestampForm(text), QStringLiteral("Feed timestamps must use UTC (Z)"));
    const QDateTime instant = QDateTime::fromString(text, Qt::ISODateWithMs);
    // Text of the right form can still name an impossible instant, such as month 13, and that is
    // refused here.
    require(instant.isValid(), QStringLiteral("Invalid feed timestamp"));
    return instant.toUTC();
}

qint64 parseRevision(const QJsonValue &value)
{
    // The range fits a 32-bit signed integer, and the whole-number check makes the conversion
    // exact.
    require(isIntegralNumber(value, 1, 2147483647), QStringLiteral("Invalid feed revision"));
    return qint64(value.toDouble());
}

void requireText(const QJsonValue &value, int maxLength)
{
    const QString text = textOf(value);
    // Text that is only white space is refused. Length is counted in QString units (UTF-16).
    require(value.isString() && !text.trimmed().isEmpty() && text.size() <= maxLength,
            QStringLiteral("Invalid feed text"));
}

void checkLanguage(const QString &tag)
{
    require(isLanguageTag(tag), QStringLiteral("Invalid feed language"));
}

void parseLocalizedText(const QJsonValue &value, int maxLength)
{
    // A plain string is accepted as text for every language.
    if (value.isString())
        return requireText(value, maxLength);
    const QJsonObject languages = value.toObject();
    // One to 16 languages, each tag checked and each text held to the same length limit.
    require(value.isObject() && !languages.isEmpty() && languages.size() <= 16,
            QStringLiteral("Invalid localized text"));
    for (auto it = languages.begin(); it != languages.end(); ++it) {
        checkLanguage(it.key());
        requireText(it.value(), maxLength);
    }
}

void parseNumberMap(const QJsonValue &value, const QString &name)
{
    const QString message = QStringLiteral("Invalid ") + name;
    const QJsonObject map = value.toObject();
    // At most 64 entries. Each key must be a package id and each value a whole number from 1 to
    // 65535.
    require(value.isObject() && map.size() <= 64, message);
    for (auto it = map.begin(); it != map.end(); ++it) {
        packages::requirePackageId(it.key());
        require(isIntegralNumber(it.value(), 1, 65535), message);
    }
}

void parseReleaseYear(const QJsonValue &value)
{
    // A number must be a whole year from 1900 to 2100. Anything else must be a string of two years
    // joined by "/".
    if (value.isDouble())
        return require(isIntegralNumber(value, 1900, 2100), QStringLiteral("Invalid release year"));
    const QRegularExpression alternatives(
        QStringLiteral("\\A(19[0-9]{2}|20[0-9]{2}|2100)/(19[0-9]{2}|20[0-9]{2}|2100)\\z"));
    const QRegularExpressionMatch match = alternatives.match(textOf(value));
    require(value.isString() && match.hasMatch(), QStringLiteral("Invalid release year"));
    // Strictly ascending. "1998/1999" passes, while "1999/1999" and "2001/1998" are refused.
    require(match.captured(1).toInt() < match.captured(2).toInt(),
            QStringLiteral("Release-year alternatives must be ascending"));
}

bool isIntegralNumber(const QJsonValue &value, double minimum, double maximum)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // The floor comparison refuses fractions such as 1.5. The range limits are inclusive.
    return std::isfinite(number) && std::floor(number) == number && number >= minimum && number <= maximum;
}

QString textOf(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

} // namespace orvanel::feed
