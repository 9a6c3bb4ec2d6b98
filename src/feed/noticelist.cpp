/*
 * Turns feed notice records into display rows for a locale. It keeps only notices inside their
 * time window that have some localized text, fills in defaults for missing fields, and sorts the
 * rows newest first with the id breaking ties.
 */
#include "noticelist.h"

#include "localizedtext.h"

#include <QJsonObject>

#include <algorithm>
#include <limits>

namespace orvanel::feed {

namespace {

QDateTime timeOf(const QJsonObject &record, const char *name)
{
    const QJsonValue value = record.value(QLatin1String(name));
    // A missing, non-string or unparsable time becomes invalid, which the caller treats as no
    // bound.
    return value.isString() ? QDateTime::fromString(value.toString(), Qt::ISODateWithMs) : QDateTime();
}

QString textOr(const QJsonObject &record, const char *name, const QString &fallback)
{
    const QJsonValue value = record.value(QLatin1String(name));
    return value.isString() ? value.toString() : fallback;
}

// Notices without a publication time sort after every dated one.
qint64 sortTime(const QVariantMap &row)
{
    const QDateTime published = row.value(QStringLiteral("publishedAt")).toDateTime();
    // Undated rows get the smallest qint64, so the descending sort places them after every dated
    // row.
    return published.isValid() ? published.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

} // namespace

QVariantList noticeList(const QJsonArray &records, const QDateTime &now, const QString &locale)
{
    QList<QVariantMap> rows;
    for (const QJsonValue element : records) {
        const QJsonObject record = element.toObject();
        const QDateTime published = timeOf(record, "date");
        const QDateTime expires = timeOf(record, "expires");
        // A notice published exactly at now is shown, and one expiring exactly at now is hidden.
        const bool shown = (!published.isValid() || published <= now) && (!expires.isValid() || expires > now);
        if (!shown)
            continue;
        const QString title = localizedText(record.value(QLatin1String("title")), locale);
        const QString description = localizedText(record.value(QLatin1String("body")), locale);
        // localizedText may return null or empty text, and both count as empty, so a notice with
        // neither text is dropped.
        if (title.isEmpty() && description.isEmpty())
            continue;
        QVariantMap row;
        row.insert(QStringLiteral("id"), textOr(record, "id", QString()));
        row.insert(QStringLiteral("title"), title);
        row.insert(QStringLiteral("description"), description);
        row.insert(QStringLiteral("date"),
                   published.isValid() ? published.toLocalTime().toString(QStringLiteral("yyyy-MM-dd")) : QString());
        row.insert(QStringLiteral("publishedAt"), published);
        row.insert(QStringLiteral("kind"), textOr(record, "kind", QStringLiteral("notice")));
        const QJsonValue pinned = record.value(QLatin1String("pinned"));
        // Only a JSON true pins a notice; "true" as a string or 1 does not.
        row.insert(QStringLiteral("pinned"), pinned.isBool() && pinned.toBool());
        // A row is plain unless its format is exactly the string "markdown".
        row.insert(QStringLiteral("plain"), record.value(QLatin1String("format")) != QJsonValue(QStringLiteral("markdown")));
        row.insert(QStringLiteral("component"), textOr(record, "component", QStringLiteral("Orvanel")));
        row.insert(QStringLiteral("version"), textOr(record, "version", QString()));
        // A record without a summary of its own shows the whole text in its place.
        row.insert(QStringLiteral("summary"), record.contains(QLatin1String("summary"))
                                                  ? localizedText(record.value(QLatin1String("summary")), locale)
                                                  : description);
        rows.append(row);
    }
    // std::sort is not stable, so rows with equal time and equal id keep no particular order. Two
    // undated rows with ids "a" and "b" come out as a then b, after all dated rows.
    std::sort(rows.begin(), rows.end(), [](const QVariantMap &a, const QVariantMap &b) {
        const qint64 timeA = sortTime(a);
        const qint64 timeB = sortTime(b);
        if (timeA != timeB)
            return timeA > timeB;
        return a.value(QStringLiteral("id")).toString() < b.value(QStringLiteral("id")).toString();
    });
    QVariantList list;
    list.reserve(rows.size());
    for (const QVariantMap &row : std::as_const(rows))
        list.append(row);
    return list;
}

} // namespace orvanel::feed
