/*
 * Checks package identifiers, relative package paths, hex digests and JSON fields, either
 * answering true or false or throwing with a message built from the rejected value. Path checks
 * first test the whole path for length, absolute form, backslash, colon and NFC. They then split
 * it on '/' and test each segment for characters and device names that Windows file systems refuse
 * or treat specially.
 */
#include "validation.h"

#include "packageerror.h"

#include <QSet>

#include <cmath>
#include <stdexcept>

namespace orvanel::packages {

namespace {

bool isReservedDeviceName(QStringView segment)
{
    // Only the part before the first dot counts, so "con.txt" and "Com1.tar.gz" are reserved like
    // "CON", while "com10" (a stem of five) is not.
    const qsizetype dot = segment.indexOf(u'.');
    const QStringView stem = dot < 0 ? segment : segment.first(dot);
    if (stem.size() != 3 && stem.size() != 4)
        return false;
    const QStringView name = stem.first(3);
    auto is = [name](const char *word) { return name.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; };
    if (stem.size() == 3)
        return is("CON") || is("PRN") || is("AUX") || is("NUL");
    const char16_t last = stem[3].unicode();
    // The three extra code points are accepted in place of an ASCII digit after COM or LPT.
    const bool digit = (last >= u'0' && last <= u'9') || last == 0x00B9 || last == 0x00B2 || last == 0x00B3;
    return digit && (is("COM") || is("LPT"));
}

bool isForbiddenPathCharacter(QChar c)
{
    const char16_t u = c.unicode();
    // '/', '\\' and ':' are not listed here: isPackagePath refuses the last two for the whole path
    // and splits on the first.
    return u < 0x20 || u == 0x7F || u == u'"' || u == u'*' || u == u'<' || u == u'>' || u == u'?' || u == u'|';
}

bool isPackagePathSegment(QStringView segment)
{
    if (segment.isEmpty() || segment == u"." || segment == u".." || segment.size() > 255)
        return false;
    const QChar last = segment.back();
    // A segment ending in a dot or a space is refused, for example "readme." or "data ".
    if (last == u'.' || last == u' ')
        return false;
    for (QChar c : segment) {
        if (isForbiddenPathCharacter(c))
            return false;
    }
    return !isReservedDeviceName(segment);
}

bool isNfc(const QString &text)
{
    for (QChar c : text) {
        // Normalization runs only when a non-ASCII character is present.
        if (c.unicode() >= 0x80)
            return text.normalized(QString::NormalizationForm_C) == text;
    }
    return true; // ASCII is always in normal form C
}

} // namespace

bool isPackageId(const QString &identifier)
{
    if (identifier.isEmpty() || identifier.size() > 128)
        return false;
    const QChar first = identifier.front();
    if (!((first >= u'a' && first <= u'z') || (first >= u'0' && first <= u'9')))
        return false;
    for (QChar c : identifier) {
        const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' || c == u'-';
        if (!allowed)
            return false;
    }
    // Single dots may separate parts, but "a..b" fails here after passing the character checks.
    return !identifier.contains(QLatin1String(".."));
}

QString requirePackageId(const QString &identifier)
{
    if (!isPackageId(identifier))
        throw Error(QStringLiteral("Invalid package identifier: ") + identifier);
    return identifier;
}

bool isPackagePath(const QString &path)
{
    if (path.isEmpty() || path.size() > 1024 || path.startsWith(u'/') || path.contains(u'\\') || path.contains(u':'))
        return false;
    if (!isNfc(path))
        return false;
    // A trailing or doubled slash leaves an empty segment, which isPackagePathSegment refuses, so
    // "a/" and "a//b" fail.
    for (QStringView segment : QStringView(path).split(u'/')) {
        if (!isPackagePathSegment(segment))
            return false;
    }
    return true;
}

QString normalizePackagePath(const QString &path)
{
    if (!isPackagePath(path))
        throw Error(QStringLiteral("Invalid package path: ") + path);
    return path;
}

bool isLowerHex(QStringView text, qsizetype length)
{
    if (text.size() != length)
        return false;
    for (QChar c : text) {
        // Upper-case digits fail, so "ABCD" is not lower hex of length 4.
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

bool isLowerHex(const QByteArray &text, qsizetype length)
{
    if (text.size() != length)
        return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

QString requireHexString(const QJsonValue &value, unsigned length, const QString &name)
{
    // A non-string becomes empty text and fails with the same message.
    const QString text = value.isString() ? value.toString() : QString();
    requireArgument(value.isString() && isLowerHex(text, qsizetype(length)), QStringLiteral("Invalid ") + name);
    return text;
}

void requireExactFields(const QJsonObject &object, const QStringList &names, const QString &name)
{
    const QSet<QString> wanted(names.cbegin(), names.cend());
    // JSON keys are unique, so equal counts plus every key being wanted mean the keys equal the
    // names. Duplicate names collapse in the set, so {"a","a"} wants exactly one key.
    bool exact = object.size() == wanted.size();
    for (auto it = object.begin(); exact && it != object.end(); ++it)
        exact = wanted.contains(it.key());
    requireArgument(exact, QStringLiteral("Invalid ") + name + QStringLiteral(" fields"));
}

void requireVersionMap(const QJsonValue &value, const QString &name)
{
    require(value.isObject(), QStringLiteral("Invalid ") + name);
    const QJsonObject map = value.toObject();
    require(map.size() <= 64, QStringLiteral("Too many ") + name);
    for (auto it = map.begin(); it != map.end(); ++it) {
        requirePackageId(it.key());
        const QJsonValue version = it.value();
        // A non-number reads as -1 and fails the range; 2.5 fails the floor test and 70000 the
        // upper bound.
        const double number = version.toDouble(-1);
        require(version.isDouble() && number >= 1 && number <= 65535 && std::floor(number) == number,
                QStringLiteral("Invalid version in ") + name);
    }
}

qint64 jsonInteger(const QJsonValue &value, qint64 fallback)
{
    // toInteger keeps integers beyond 2^53 exact and refuses fractions and out-of-range doubles.
    return value.isDouble() ? value.toInteger(fallback) : fallback;
}

bool jsonNumberEquals(const QJsonValue &value, double n)
{
    return value.isDouble() && value.toDouble() == n;
}

} // namespace orvanel::packages
