/*
 * Tests the publisher trust state. mergePublisherState folds an accepted feed into a stored JSON
 * document whose channels member keeps per-channel revision history and whose releases member
 * keeps release identities, and it throws when the new feed would undo something already accepted.
 * mergeRevisionHistory applies the same checks to one channel object alone, and
 * storePublisherState merges into a FrontendDocumentStore under publisherStateKey. Feeds are built
 * by editing feedtest::fullFeed with feedtest::with, whose dotted paths reach into arrays by
 * index. failureOf returns the exception message, or an empty string when the call succeeds.
 */
#include "feed/feeddocument.h"
#include "feed/publishertrust.h"
#include "packages/packageerror.h"

#include "storage/frontenddocumentstore.h"
#include "feedtestdata.h"
#include "packagetestkit.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel;

namespace {

using feedtest::with;

// The feed every merge case starts from: one notice, one game entry and one release.
QJsonObject accepted()
{
    return feedtest::fullFeed();
}

// The defaults give revision 2 and an update time later than the base feed's.
QJsonObject next(const QJsonObject &feed, int revision = 2, const QString &updatedAt = "2026-01-02T00:00:00Z")
{
    return with(with(feed, "revision", revision), "updatedAt", updatedAt);
}

} // namespace

// The publisher trust state: what an accepted feed may never undo, and how it is stored.
class tst_PublisherTrust : public QObject
{
    Q_OBJECT

private slots:
    void firstFeedRecordsEverything()
    {
        const QJsonObject feed = accepted();
        // An empty stored object stands for the first feed seen from this publisher.
        const QJsonObject state = feed::mergePublisherState(feed, QJsonObject());
        QCOMPARE(state.keys(), QStringList({"channels", "releases"}));
        const QJsonObject channel = state["channels"]["stable"].toObject();
        QCOMPARE(channel.keys(), QStringList({"channel", "digest", "entries", "feedId", "revision", "updatedAt"}));
        QCOMPARE(channel["feedId"], QJsonValue("orvanel"));
        QCOMPARE(channel["revision"], QJsonValue(1));
        QCOMPARE(channel["updatedAt"], QJsonValue("2026-01-01T00:00:00Z"));
        // The channel digest is the content digest of the whole feed, kept as Latin-1 text.
        QCOMPARE(channel["digest"].toString().toLatin1(), feed::contentDigest(feed));

        const QString releaseKey = "releases/core.orvanel.igspc/1.2.0/linux/x86_64";
        const QJsonObject entries = channel["entries"].toObject();
        // Entry keys are category and id joined by a slash; a release key adds the core id,
        // version and target.
        QCOMPARE(entries.keys(), QStringList({"notices/welcome", "presentation/igspc.example", releaseKey}));
        const QJsonObject notice = feed["notices"][0].toObject();
        QCOMPARE(entries["notices/welcome"].toObject(),
                 QJsonObject({{"revision", 1}, {"digest", QString::fromLatin1(feed::contentDigest(notice))},
                              {"updatedAt", notice["updatedAt"]}, {"date", notice["date"]}}));
        QCOMPARE(entries["presentation/igspc.example"].toObject().keys(), QStringList({"digest", "revision", "updatedAt"}));
        // A release keeps only an identity digest and a status, and the same record appears both
        // in the channel entries and in the top-level releases map.
        const QJsonObject release{{"identityDigest", QString::fromLatin1(feed::releaseIdentity(feed["releases"][0].toObject()))},
                                  {"status", "available"}};
        QCOMPARE(entries[releaseKey].toObject(), release);
        QCOMPARE(state["releases"].toObject(), QJsonObject({{releaseKey, release}}));
    }

    void replayOfTheSameFeedChangesNothing()
    {
        const QJsonObject state = feed::mergePublisherState(accepted(), QJsonObject());
        // Merging the same feed again yields an identical state.
        QCOMPARE(feed::mergePublisherState(accepted(), state), state);
    }

    void otherMembersOfAStoredDocumentAreDropped()
    {
        QJsonObject stored = feed::mergePublisherState(accepted(), QJsonObject());
        stored.insert("legacy", true);
        // Members the merge does not know, such as legacy, are not carried over.
        QCOMPARE(feed::mergePublisherState(accepted(), stored).keys(), QStringList({"channels", "releases"}));
    }

    void laterFeed_data()
    {
        QTest::addColumn<QJsonObject>("feed");
        QTest::addColumn<QString>("error");
        const QJsonObject base = accepted();
        // One changed character without a raised revision is refused, because the stored digest no
        // longer matches.
        QTest::newRow("same revision, one character changed")
            << with(base, "notices.0.title", "Welcome!") << "Feed revision already has different content";
        QTest::newRow("same revision, reordered layout only") << base << QString();
        // Update times are compared as instants: one millisecond earlier is refused, while the
        // same instant spelled with .000 passes.
        QTest::newRow("update time a millisecond back")
            << next(base, 2, "2025-12-31T23:59:59.999Z") << "Feed update time moved backwards";
        QTest::newRow("same instant written another way") << next(base, 2, "2026-01-01T00:00:00.000Z") << QString();
        QTest::newRow("other feed id") << with(next(base), "feedId", "orvanel.other") << "Feed identity changed";
        // Content entries keep revisions of their own, so a changed notice needs its own revision
        // raised, not only the feed's.
        QTest::newRow("notice text changed, same revision")
            << with(next(base), "notices.0.title", "Changed") << "Content revision already has different content";
        QTest::newRow("notice text changed, revision raised")
            << with(with(next(base), "notices.0.title", "Changed"), "notices.0.revision", 2) << QString();
        // Unlike the update times, the publication date is compared as written: the same instant
        // spelled another way is refused.
        QTest::newRow("notice date rewritten to the same instant")
            << with(with(next(base), "notices.0.revision", 2), "notices.0.date", "2026-01-01T00:00:00.0Z")
            << "Notice publication date is immutable";
        // An earlier notice update time is refused even when the notice revision rises.
        QTest::newRow("notice update time moved back")
            << with(with(next(base), "notices.0.revision", 2), "notices.0.updatedAt", "2026-01-01T12:00:00Z")
            << "Content update time moved backwards";
        QTest::newRow("game entry changed, same revision")
            << with(next(base), "presentation.0.year", 1999) << "Content revision already has different content";
        QTest::newRow("game entry changed, revision raised")
            << with(with(next(base), "presentation.0.year", 1999), "presentation.0.revision", 2) << QString();
        // Locations, notes and status may change under the same version. Hash, size, protocol,
        // capabilities, data schemas and host requirements may not.
        QTest::newRow("release locations changed")
            << with(next(base), "releases.0.artifact.locations.0.url", "https://mirror.example.net/c.ocore") << QString();
        QTest::newRow("release notes changed") << with(next(base), "releases.0.notes", "New notes") << QString();
        QTest::newRow("release withdrawn") << with(next(base), "releases.0.status", "withdrawn") << QString();
        QTest::newRow("release artifact hash changed")
            << with(next(base), "releases.0.artifact.sha256", QString(64, u'b'))
            << "Core release version changed its signed contents";
        QTest::newRow("release artifact size changed")
            << with(next(base), "releases.0.artifact.size", 99) << "Core release version changed its signed contents";
        QTest::newRow("release protocol changed")
            << with(next(base), "releases.0.protocol.major", 2) << "Core release version changed its signed contents";
        QTest::newRow("release capabilities changed")
            << with(next(base), "releases.0.capabilities.input.live", 2) << "Core release version changed its signed contents";
        QTest::newRow("release data schemas changed")
            << with(next(base), "releases.0.dataSchemas.input", 3) << "Core release version changed its signed contents";
        QTest::newRow("release host requirements changed")
            << with(next(base), "releases.0.hostRequirements.minVersion", "0.1.1")
            << "Core release version changed its signed contents";
        // Another arch gives another release key, so a different size there is a new release, not
        // a changed one.
        QTest::newRow("same version for another target")
            << with(with(next(base), "releases.0.target.arch", "i386"), "releases.0.artifact.size", 99) << QString();
    }

    void laterFeed()
    {
        QFETCH(QJsonObject, feed);
        QFETCH(QString, error);
        const QJsonObject stored = feed::mergePublisherState(accepted(), QJsonObject());
        QCOMPARE(testkit::failureOf([&] { feed::mergePublisherState(feed, stored); }), error);
        // The revision history alone (the feed cache's pointer) gives the same verdict.
        const QJsonObject channel = stored["channels"]["stable"].toObject();
        QCOMPARE(testkit::failureOf([&] { feed::mergeRevisionHistory(feed, channel); }), error);
    }

    void olderRevisionIsRefused()
    {
        // Stored at revision 5: revision 4 is refused even with a later update time, while 6
        // passes.
        const QJsonObject stored = feed::mergePublisherState(next(accepted(), 5), QJsonObject());
        QCOMPARE(testkit::failureOf([&] { feed::mergePublisherState(next(accepted(), 4, "2026-02-01T00:00:00Z"), stored); }),
                 "Older feed revision rejected");
        QCOMPARE(testkit::failureOf([&] { feed::mergePublisherState(next(accepted(), 6), stored); }), QString());
    }

    void olderContentRevisionIsRefused()
    {
        // The notice starts at revision 3, so 2 is older for it even though the feed revision
        // rises.
        const QJsonObject first = with(accepted(), "notices.0.revision", 3);
        const QJsonObject stored = feed::mergePublisherState(first, QJsonObject());
        QCOMPARE(testkit::failureOf([&] { feed::mergePublisherState(with(next(first), "notices.0.revision", 2), stored); }),
                 "Older content revision rejected");
    }

    void recordsSurviveFeedsThatDropThem()
    {
        QJsonObject state = feed::mergePublisherState(accepted(), QJsonObject());
        // Revision 2 drops the release and the notice; revision 3 brings them back altered.
        QJsonObject dropped = next(accepted(), 2);
        dropped.insert("releases", QJsonArray());
        dropped.insert("notices", QJsonArray());
        // The state after the dropping feed still holds the release and notice records, so their
        // return with changed contents is refused.
        state = feed::mergePublisherState(dropped, state);
        QCOMPARE(testkit::failureOf([&] {
                     feed::mergePublisherState(with(next(accepted(), 3, "2026-01-03T00:00:00Z"), "releases.0.artifact.size", 5),
                                               state);
                 }),
                 "Core release version changed its signed contents");
        QCOMPARE(testkit::failureOf([&] {
                     feed::mergePublisherState(with(next(accepted(), 3, "2026-01-03T00:00:00Z"), "notices.0.title", "Old?"),
                                               state);
                 }),
                 "Content revision already has different content");
    }

    void withdrawnIsFinal_data()
    {
        QTest::addColumn<QJsonValue>("laterStatus");
        QTest::addColumn<QString>("error");
        // A withdrawn release cannot be made available again, neither explicitly nor by leaving
        // status out.
        QTest::newRow("available again") << QJsonValue("available") << "Withdrawn core release cannot be restored";
        QTest::newRow("status dropped") << QJsonValue(QJsonValue::Undefined) << "Withdrawn core release cannot be restored";
        QTest::newRow("still withdrawn") << QJsonValue("withdrawn") << QString();
    }

    void withdrawnIsFinal()
    {
        QFETCH(QJsonValue, laterStatus);
        QFETCH(QString, error);
        const QJsonObject withdrawn = with(accepted(), "releases.0.status", "withdrawn");
        const QJsonObject stored = feed::mergePublisherState(withdrawn, QJsonObject());
        QCOMPARE(stored["releases"].toObject().begin()->toObject()["status"], QJsonValue("withdrawn"));
        QCOMPARE(testkit::failureOf([&] { feed::mergePublisherState(with(next(withdrawn), "releases.0.status", laterStatus), stored); }),
                 error);
    }

    void releaseIdentityIgnoresWhatMayChange()
    {
        const QJsonObject release = feedtest::release();
        const QByteArray identity = feed::releaseIdentity(release);
        // The identity is 64 characters long. Locations, status and name leave it unchanged, while
        // systemId and the presence of kind change it.
        QCOMPARE(identity.size(), 64);
        QCOMPARE(feed::releaseIdentity(with(release, "artifact.locations", QJsonArray())), identity);
        QCOMPARE(feed::releaseIdentity(with(release, "status", "withdrawn")), identity);
        QCOMPARE(feed::releaseIdentity(with(release, "name", "Renamed")), identity);
        QVERIFY(feed::releaseIdentity(with(release, "systemId", "konami-viper")) != identity);
        QVERIFY(feed::releaseIdentity(with(release, "kind", QJsonValue(QJsonValue::Undefined))) != identity);
    }

    void historyHoldsAtMost16384Members_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("error");
        // The feed brings one notice, one game entry and one release: three channel entries.
        QTest::newRow("16384 in all") << 16381 << QString();
        // 16381 stored entries plus the feed's three make 16384, which is accepted; 16382 make
        // 16385, one over the limit.
        QTest::newRow("16385 in all") << 16382 << "Feed release history limit reached";
    }

    void historyHoldsAtMost16384Members()
    {
        QFETCH(int, stored);
        QFETCH(QString, error);
        QJsonObject entries;
        for (int i = 0; i < stored; ++i)
            entries.insert(QStringLiteral("notices/old-%1").arg(i),
                           QJsonObject{{"revision", 1}, {"digest", "x"}, {"updatedAt", "2020-01-01T00:00:00Z"},
                                       {"date", "2020-01-01T00:00:00Z"}});
        // A real channel from a first merge, whose entries are then replaced by the generated
        // ones.
        QJsonObject channel = feed::mergeRevisionHistory(accepted(), QJsonObject());
        channel.insert("entries", entries);
        QCOMPARE(testkit::failureOf([&] { feed::mergeRevisionHistory(accepted(), channel); }), error);
    }

    void malformedStoredStateIsRefused_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("error");
        // A revision stored as text is refused rather than converted, and an unreadable time fails
        // with the UTC message.
        QTest::newRow("revision as text") << "revision" << QJsonValue("1") << "Invalid feed revision";
        QTest::newRow("unreadable time") << "updatedAt" << QJsonValue("yesterday") << "Feed timestamps must use UTC (Z)";
    }

    void malformedStoredStateIsRefused()
    {
        QFETCH(QString, member);
        QFETCH(QJsonValue, value);
        QFETCH(QString, error);
        QJsonObject channel = feed::mergeRevisionHistory(accepted(), QJsonObject());
        channel.insert(member, value);
        // next(accepted()) would be accepted against a sound channel, so the error comes from the
        // corrupted stored member.
        QCOMPARE(testkit::failureOf([&] { feed::mergeRevisionHistory(next(accepted()), channel); }), error);
    }

    void storedUnderThePublishersKey()
    {
        QTemporaryDir folder;
        // A fresh database file in a temporary folder for this test only.
        const FrontendDocumentStore store(folder.filePath("orvanel.db"));
        QCOMPARE(feed::publisherStateKey("orvanel"), "updates/feed-publisher-v1/orvanel");

        feed::storePublisherState(store, accepted());
        const QJsonObject first = store.read("updates/feed-publisher-v1/orvanel");
        QCOMPARE(first, feed::mergePublisherState(accepted(), QJsonObject()));

        // A refused feed leaves the stored document exactly as it was.
        const QJsonObject tampered = with(next(accepted()), "releases.0.artifact.sha256", QString(64, u'f'));
        QCOMPARE(testkit::failureOfType<packages::Error>([&] { feed::storePublisherState(store, tampered); }),
                 "Core release version changed its signed contents");
        QCOMPARE(store.read("updates/feed-publisher-v1/orvanel"), first);

        // A valid later feed is merged into the stored document and raises the channel revision to
        // 2.
        feed::storePublisherState(store, next(accepted()));
        const QJsonObject updated = store.read("updates/feed-publisher-v1/orvanel");
        QCOMPARE(updated["channels"]["stable"]["revision"], QJsonValue(2));
    }
};

QTEST_GUILESS_MAIN(tst_PublisherTrust)
#include "tst_publishertrust.moc"
