/*
 * Merges the full-package entries of a verified release index into the stored trust history.
 * mergeAppVersionHistory does the per-record work: it pins each version's package identity and
 * tracks the highest version. mergeAppTrustHistory runs it once for the channel record and once
 * for the platform record. trustHistory reads the stored document, merges, and writes the merge
 * back through one store update. Only trustHistory touches the store.
 */
#include "apptrusthistory.h"

#include "packages/packageerror.h"
#include "packages/packageversion.h"

#include <QJsonArray>

namespace orvanel {

using packages::require;

namespace {

// The digest is lowercased so that stored identities compare equal whatever letter case the index
// used; the other members are copied as they stand.
QJsonObject packageIdentity(const QJsonObject &entry)
{
    return QJsonObject{
        {QStringLiteral("packageId"), entry.value(QLatin1String("PackageId"))},
        {QStringLiteral("version"), entry.value(QLatin1String("Version"))},
        {QStringLiteral("file"), entry.value(QLatin1String("FileName"))},
        {QStringLiteral("sha256"), entry.value(QLatin1String("SHA256")).toString().toLower()},
        {QStringLiteral("size"), entry.value(QLatin1String("Size"))},
    };
}

bool isFull(const QJsonObject &entry)
{
    return entry.value(QLatin1String("Type")) == QJsonValue(QStringLiteral("Full"));
}

} // namespace

QJsonObject mergeAppVersionHistory(const QJsonObject &index, const QJsonObject &record)
{
    QJsonObject versions = record.value(QLatin1String("versions")).toObject();
    const QString storedLatest = record.value(QLatin1String("latestVersion")).toString();
    QString latest = storedLatest;
    QString highest;
    for (const QJsonValue &element : index.value(QLatin1String("Assets")).toArray()) {
        const QJsonObject entry = element.toObject();
        if (!isFull(entry))
            continue;
        const QJsonObject identity = packageIdentity(entry);
        const QString version = entry.value(QLatin1String("Version")).toString();
        // A version seen before must carry an identical identity; re-inserting an identical one
        // changes nothing.
        if (versions.contains(version))
            require(versions.value(version).toObject() == identity,
                    QStringLiteral("Application version changed its signed package identity"));
        versions.insert(version, identity);
        // The stored latest can only grow. For example, stored "2.0" with an index holding 1.5 and
        // 2.1 gives 2.1.
        if (latest.isEmpty() || packages::compareVersions(version, latest) > 0)
            latest = version;
        // Taken from this index alone; it is compared with the stored latest below.
        if (highest.isEmpty() || packages::compareVersions(version, highest) > 0)
            highest = version;
    }
    // The limit counts old and new versions together, after the merge. In the replay test below, a
    // stored latest of 2.1 and an index whose highest is 2.0 is refused, and an index with no full
    // entries skips the test.
    require(versions.size() <= kMaxAppHistoryVersions, QStringLiteral("Application release history limit reached"));
    // A mirror replaying an index from before the newest one seen is refused, even when that old
    // index is correctly signed.
    if (!highest.isEmpty() && !storedLatest.isEmpty())
        require(packages::compareVersions(highest, storedLatest) >= 0,
                QStringLiteral("Application source has an older release index"));
    return QJsonObject{{QStringLiteral("latestVersion"), latest}, {QStringLiteral("versions"), versions}};
}

QJsonObject mergeAppTrustHistory(const QJsonObject &index, const QString &channel, const QJsonObject &document)
{
    QJsonObject channels = document.value(QLatin1String("channels")).toObject();
    channels.insert(channel, mergeAppVersionHistory(index, channels.value(channel).toObject()));

    // For example, "linux-x64-stable" gives "linux-x64", and a channel without "-" files under the
    // empty platform key.
    const qsizetype dash = channel.lastIndexOf(u'-');
    const QString platform = dash < 0 ? QString() : channel.left(dash);
    QJsonObject platforms = document.value(QLatin1String("platforms")).toObject();
    // Only "versions" is taken from the result, so the platform entry holds a bare map with no
    // "latestVersion".
    const QJsonObject versionsOnly{{QStringLiteral("versions"), platforms.value(platform)}};
    platforms.insert(platform, mergeAppVersionHistory(index, versionsOnly).value(QLatin1String("versions")));

    return QJsonObject{{QStringLiteral("channels"), channels}, {QStringLiteral("platforms"), platforms}};
}

QJsonObject trustHistory(const QJsonObject &index, const QString &channel, const FrontendDocumentStore &store)
{
    QString error;
    const QJsonObject stored = store.read(kAppTrustHistoryDocument, &error);
    // A read failure throws before any merge is attempted.
    require(error.isEmpty(), error);
    // Computed in full first: a refusal throws here, before the store is touched.
    const QJsonObject merged = mergeAppTrustHistory(index, channel, stored);
    // Recomputed on the document read inside the transaction, so a concurrent writer's history is
    // never overwritten.
    const bool updated = store.update(
        kAppTrustHistoryDocument, [&](QJsonObject &document) { document = mergeAppTrustHistory(index, channel, document); }, &error);
    // A false return throws the store's own message.
    require(updated, error);
    return merged;
}

} // namespace orvanel
