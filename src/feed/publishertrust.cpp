/*
 * Keeps a per-publisher record of what was already accepted and refuses any feed that would move
 * that record backwards. mergePublisherState merges the feed into its channel's record through
 * mergeRevisionHistory, which checks the feed's own revision and then each notice, presentation
 * entry and release through mergeContentEntries and mergeReleaseHistory. It also merges the
 * releases into a publisher-wide history, so a release's signed identity is pinned across channels
 * too. Every rule goes through packages::require, so the first broken one throws and no merged
 * object is returned. storePublisherState runs the whole merge inside the store's update of the
 * document under publisherStateKey.
 */
#include "publishertrust.h"

#include "feeddocument.h"
#include "feedvalues.h"

#include "packages/packageerror.h"
#include "storage/frontenddocumentstore.h"

#include <QJsonArray>

#include <exception>
#include <optional>

namespace orvanel::feed {

using packages::require;

namespace {

// Checked after each release merge against the whole object, which for a channel also holds its
// notice and presentation entries; a merge that would go past this count throws instead of growing
// the document.
constexpr qsizetype kMaxHistoryMembers = 16384;

QString text(const QJsonObject &object, const char *name)
{
    return object.value(QLatin1String(name)).toString();
}

// Example: packageId "a", packageVersion "1.2", target os "linux" and arch "arm64" give
// "releases/a/1.2/linux/arm64". A missing member becomes an empty segment, and each target of one
// package version gets its own entry.
QString releaseKey(const QJsonObject &release)
{
    const QJsonObject target = release.value(QLatin1String("target")).toObject();
    return QStringLiteral("releases/") + text(release, "packageId") + u'/' + text(release, "packageVersion") + u'/'
        + text(target, "os") + u'/' + text(target, "arch");
}

QString releaseStatus(const QJsonObject &release)
{
    const QJsonValue status = release.value(QLatin1String("status"));
    // A missing or non-string status counts as "available", so only an explicit "withdrawn" can
    // set off the no-restore rule in mergeReleaseHistory.
    return status.isString() ? status.toString() : QStringLiteral("available");
}

void requireHistoryLimit(const QJsonObject &history)
{
    require(history.size() <= kMaxHistoryMembers, QStringLiteral("Feed release history limit reached"));
}

struct HistoryMessages
{
    const char *older;
    const char *changed;
    const char *backwards;
};

// The caller picks the message set, so a refusal says whether the feed itself or one of its
// entries went backwards.
constexpr HistoryMessages kFeedHistory{"Older feed revision rejected", "Feed revision already has different content",
                                       "Feed update time moved backwards"};
constexpr HistoryMessages kContentHistory{"Older content revision rejected",
                                          "Content revision already has different content",
                                          "Content update time moved backwards"};

// One rule for a feed and for each of its notices and game entries: a revision may only grow, keeps
// its content while it stays, and its update time never moves back.
void requireProgress(const QJsonObject &incoming, qint64 revision, const QByteArray &digest,
                     const QJsonObject &previous, const HistoryMessages &messages)
{
    // Example: with a stored revision of 5, an incoming 4 fails as older, and an incoming 5 passes
    // only with the same digest. An incoming 6 passes with any content. In every case updatedAt
    // must not be earlier than the stored one.
    const qint64 previousRevision = parseRevision(previous.value(QLatin1String("revision")));
    require(previousRevision <= revision, QString::fromLatin1(messages.older));
    if (previousRevision == revision)
        require(text(previous, "digest") == QLatin1String(digest), QString::fromLatin1(messages.changed));
    require(parseTimestamp(incoming.value(QLatin1String("updatedAt")))
                >= parseTimestamp(previous.value(QLatin1String("updatedAt"))),
            QString::fromLatin1(messages.backwards));
}

// Notices and game presentation entries follow the revision rule one by one; a notice's
// publication date never changes.
void mergeContentEntries(const QJsonObject &feed, const char *section, const char *idMember, QJsonObject &entries)
{
    // Only notices carry the extra rule and the stored date; presentation entries keep revision,
    // digest and update time alone.
    const bool notices = qstrcmp(section, "notices") == 0;
    for (const QJsonValue value : feed.value(QLatin1String(section)).toArray()) {
        const QJsonObject element = value.toObject();
        // The section prefix (for example "notices/<id>") lets notices, presentation entries and
        // "releases/..." keys share one object without colliding.
        const QString key = QLatin1String(section) + u'/' + text(element, idMember);
        const qint64 revision = parseRevision(element.value(QLatin1String("revision")));
        const QByteArray digest = contentDigest(element);
        const QJsonObject previous = entries.value(key).toObject();
        // An entry seen for the first time has nothing to compare against and is accepted at any
        // revision.
        if (!previous.isEmpty()) {
            requireProgress(element, revision, digest, previous, kContentHistory);
            if (notices)
                require(element.value(QLatin1String("date")) == previous.value(QLatin1String("date")),
                        QStringLiteral("Notice publication date is immutable"));
        }
        // Only what the next check needs is kept. Entries missing from this feed are never
        // removed, so a notice that disappears and later returns must still progress from its
        // stored revision.
        QJsonObject record{{QStringLiteral("revision"), revision},
                           {QStringLiteral("digest"), QString::fromLatin1(digest)},
                           {QStringLiteral("updatedAt"), element.value(QLatin1String("updatedAt"))}};
        if (notices)
            record.insert(QStringLiteral("date"), element.value(QLatin1String("date")));
        entries.insert(key, record);
    }
}

} // namespace

QByteArray releaseIdentity(const QJsonObject &release)
{
    QJsonObject identity;
    // Members absent from the release are left out rather than stored as null, so adding one of
    // them later changes the identity.
    for (const char *name : {"packageId", "packageVersion", "kind", "systemId", "coreId", "target", "protocol",
                             "capabilities", "dataSchemas", "hostRequirements"}) {
        if (release.contains(QLatin1String(name)))
            identity.insert(QLatin1String(name), release.value(QLatin1String(name)));
    }
    // Only the artifact's size and sha256 enter the digest; any other artifact member may change
    // between feeds without counting as a change of the release.
    if (release.contains(QLatin1String("artifact"))) {
        const QJsonObject artifact = release.value(QLatin1String("artifact")).toObject();
        QJsonObject signedPart;
        for (const char *name : {"size", "sha256"}) {
            if (artifact.contains(QLatin1String(name)))
                signedPart.insert(QLatin1String(name), artifact.value(QLatin1String(name)));
        }
        identity.insert(QStringLiteral("artifact"), signedPart);
    }
    return contentDigest(identity);
}

QJsonObject mergeReleaseHistory(const QJsonObject &feed, const QJsonObject &history)
{
    // Starts from the stored history, so releases the feed no longer lists keep their identity and
    // status.
    QJsonObject merged = history;
    for (const QJsonValue value : feed.value(QLatin1String("releases")).toArray()) {
        const QJsonObject release = value.toObject();
        const QString key = releaseKey(release);
        const QByteArray identity = releaseIdentity(release);
        const QJsonObject previous = merged.value(key).toObject();
        if (!previous.isEmpty()) {
            // A known release key whose identity digest differs is refused outright, even when the
            // feed's revision moved forward.
            require(text(previous, "identityDigest") == QLatin1String(identity),
                    QStringLiteral("Core release version changed its signed contents"));
            // A release may be withdrawn at any time, but never brought back.
            if (previous.value(QLatin1String("status")) == QLatin1String("withdrawn"))
                require(release.value(QLatin1String("status")) == QLatin1String("withdrawn"),
                        QStringLiteral("Withdrawn core release cannot be restored"));
        }
        // The status is overwritten on every merge; the check above is what keeps "withdrawn" from
        // turning back into anything else.
        merged.insert(key, QJsonObject{{QStringLiteral("identityDigest"), QString::fromLatin1(identity)},
                                       {QStringLiteral("status"), releaseStatus(release)}});
    }
    requireHistoryLimit(merged);
    return merged;
}

QJsonObject mergeRevisionHistory(const QJsonObject &feed, const QJsonObject &previous)
{
    const qint64 revision = parseRevision(feed.value(QLatin1String("revision")));
    const QByteArray digest = contentDigest(feed);
    // The first feed of a channel has nothing to compare against, so its identity and progress are
    // accepted as they are.
    if (!previous.isEmpty()) {
        require(previous.value(QLatin1String("feedId")) == feed.value(QLatin1String("feedId"))
                    && previous.value(QLatin1String("channel")) == feed.value(QLatin1String("channel")),
                QStringLiteral("Feed identity changed"));
        requireProgress(feed, revision, digest, previous, kFeedHistory);
    }
    // Notices, then presentation entries, then releases all land in one entries object, so the
    // history limit counts all three together.
    QJsonObject entries = previous.value(QLatin1String("entries")).toObject();
    mergeContentEntries(feed, "notices", "id", entries);
    mergeContentEntries(feed, "presentation", "gameId", entries);
    entries = mergeReleaseHistory(feed, entries);
    return QJsonObject{{QStringLiteral("feedId"), feed.value(QLatin1String("feedId"))},
                       {QStringLiteral("channel"), feed.value(QLatin1String("channel"))},
                       {QStringLiteral("revision"), revision},
                       {QStringLiteral("updatedAt"), feed.value(QLatin1String("updatedAt"))},
                       {QStringLiteral("digest"), QString::fromLatin1(digest)},
                       {QStringLiteral("entries"), entries}};
}

QJsonObject mergePublisherState(const QJsonObject &feed, const QJsonObject &stored)
{
    // Only the feed's own channel record is replaced; the records of other channels pass through
    // unchanged.
    QJsonObject channels = stored.value(QLatin1String("channels")).toObject();
    const QString channel = text(feed, "channel");
    channels.insert(channel, mergeRevisionHistory(feed, channels.value(channel).toObject()));
    // Releases are merged a second time into the publisher-wide history. This pins each release
    // key's identity and withdrawal across every channel of the publisher, not just within one.
    const QJsonObject releases = mergeReleaseHistory(feed, stored.value(QLatin1String("releases")).toObject());
    return QJsonObject{{QStringLiteral("channels"), channels}, {QStringLiteral("releases"), releases}};
}

QString publisherStateKey(const QString &feedId)
{
    return QStringLiteral("updates/feed-publisher-v1/") + feedId;
}

void storePublisherState(const FrontendDocumentStore &store, const QJsonObject &feed)
{
    // The store reports a failed mutator only as text; keep the merge's own exception to rethrow it
    // unchanged.
    std::exception_ptr refusal;
    QString error;
    // The merge runs on the document as the store reads it inside its update, not on an earlier
    // copy.
    const bool stored = store.update(
        publisherStateKey(text(feed, "feedId")),
        [&](QJsonObject &document) {
            try {
                document = mergePublisherState(feed, document);
            } catch (...) {
                refusal = std::current_exception();
                throw;
            }
        },
        &error);
    // A merge refusal takes precedence over the store's text, so the caller sees the rule that
    // failed rather than a generic store error.
    if (refusal)
        std::rethrow_exception(refusal);
    // Reached only when the merge itself succeeded; a store failure is then reported with the
    // store's error text.
    require(stored, error);
}

} // namespace orvanel::feed
