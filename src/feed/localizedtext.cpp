/*
 * Chooses a language variant of a feed text by trying the locale's tags from most to least
 * specific, with "en" as the last resort.
 */
#include "localizedtext.h"

#include <QJsonObject>

namespace orvanel::feed {

namespace {

bool containsTag(const QStringList &tags, const QString &tag)
{
    return tags.contains(tag, Qt::CaseInsensitive);
}

} // namespace

QStringList languageCandidates(const QString &locale)
{
    QStringList candidates;
    // "zh_Hant_TW" becomes "zh-Hant-TW", then is cut to "zh-Hant" and then "zh", and "en" is added
    // after the loop.
    QString tag = QString(locale).replace(u'_', u'-');
    while (!tag.isEmpty()) {
        if (!containsTag(candidates, tag))
            candidates.append(tag);
        const qsizetype cut = tag.lastIndexOf(u'-');
        if (cut < 0)
            break;
        tag.truncate(cut);
    }
    // For "en-US", the loop already added "en", so it is not added twice.
    if (!containsTag(candidates, QStringLiteral("en")))
        candidates.append(QStringLiteral("en"));
    return candidates;
}

QString localizedText(const QJsonValue &value, const QString &locale)
{
    if (value.isString())
        return value.toString();
    // A value that is neither a string nor an object becomes an empty object, so the loops find
    // nothing and the result is a null text.
    const QJsonObject texts = value.toObject();
    for (const QString &candidate : languageCandidates(locale)) {
        // QJsonObject keeps its keys in ascending order, so the first match is the lowest key.
        for (auto it = texts.begin(); it != texts.end(); ++it) {
            if (it.key().compare(candidate, Qt::CaseInsensitive) == 0)
                return it.value().isString() ? it.value().toString() : QStringLiteral("");
        }
    }
    return QString();
}

} // namespace orvanel::feed
