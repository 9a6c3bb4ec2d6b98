// The application trust history: what an old or altered but correctly signed index may never undo.
#include "apptrusthistory.h"
#include "packages/packageerror.h"
#include "packages/packageversion.h"

#include "updatetestsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel;
using updatetest::fullAsset;
using updatetest::indexOf;

namespace {

// The part before the last dash, linux-x64, is the platform key the history files this channel's
// versions under.
const QString kChannel = QStringLiteral("linux-x64-stable");

// Builds the identity a merge records for a version, in the history's lower-case member names. To
// equal what a merge records from fullAsset, its digest of the version text and its default size
// of 1000 must agree with that entry.
QJsonObject identityOf(const QString &version, qint64 size = 1000)
{
    return QJsonObject{{"packageId", "Orvanel"}, {"version", version}, {"file", updatetest::fileNameFor(version)},
                       {"sha256", QString::fromLatin1(testkit::sha256Hex(version.toUtf8()))}, {"size", double(size)}};
}

// Fills a version map with count distinct entries, 0.0.0 to 0.0.(count-1), to bring a stored map
// up to the history limit.
QJsonObject manyVersions(int count)
{
    QJsonObject versions;
    for (int i = 0; i < count; ++i)
        versions.insert(QStringLiteral("0.0.%1").arg(i), identityOf(QStringLiteral("0.0.%1").arg(i)));
    return versions;
}

} // namespace

// Runs indexes through mergeAppTrustHistory and trustHistory and checks the resulting document:
// channels holds each channel's latestVersion and versions, and platforms holds the version map
// shared by a platform's channels.
class tst_AppTrustHistory : public QObject
{
    Q_OBJECT

private slots:
    void firstIndexStartsTheHistory()
    {
        // The delta entry is left out of the history, and 1.10.0 has to be chosen as latest over
        // 1.9.0, so versions are compared by number, not as text.
        const QJsonObject index = indexOf({fullAsset("1.1.0"), fullAsset("1.10.0"), updatetest::deltaAsset("2.0.0"),
                                           fullAsset("1.9.0")});
        const QJsonObject versions{{"1.1.0", identityOf("1.1.0")}, {"1.10.0", identityOf("1.10.0")},
                                   {"1.9.0", identityOf("1.9.0")}};
        const QJsonObject expected{
            {"channels", QJsonObject{{kChannel, QJsonObject{{"latestVersion", "1.10.0"}, {"versions", versions}}}}},
            {"platforms", QJsonObject{{"linux-x64", versions}}}};
        // An empty stored document starts a new history.
        const QJsonObject merged = mergeAppTrustHistory(index, kChannel, QJsonObject());
        QCOMPARE(merged, expected);
        // Merging the same index again changes nothing.
        QCOMPARE(mergeAppTrustHistory(index, kChannel, merged), expected);
    }

    void identityIsKeptPerVersion_data()
    {
        QTest::addColumn<QJsonObject>("changed");
        QTest::addColumn<QString>("error");
        const QString error = "Application version changed its signed package identity";
        const auto with = [](const char *member, const QJsonValue &value) {
            QJsonObject asset = fullAsset("1.0.0");
            asset[member] = value;
            return asset;
        };
        // Digests are compared without case, and notes are no part of the identity, so both rows
        // pass.
        QTest::newRow("same digest in upper case") << with("SHA256", fullAsset("1.0.0")["SHA256"].toString().toUpper())
                                                   << QString();
        QTest::newRow("other digest") << with("SHA256", QString(64, u'f')) << error;
        QTest::newRow("other size") << with("Size", 1001) << error;
        QTest::newRow("other file name") << with("FileName", "Orvanel-1.0.0-other.nupkg") << error;
        QTest::newRow("other notes are no identity") << with("NotesMarkdown", "Rewritten") << QString();
    }

    void identityIsKeptPerVersion()
    {
        QFETCH(QJsonObject, changed);
        QFETCH(QString, error);
        // Records 1.0.0 and 1.1.0 with their original identities; the changed index then lists
        // 1.0.0 again.
        const QJsonObject stored = mergeAppTrustHistory(indexOf({fullAsset("1.0.0"), fullAsset("1.1.0")}), kChannel, {});
        // Re-listed next to a newer version, so only the identity rule can refuse it.
        QCOMPARE(testkit::failureOfType<packages::Error>(
                     [&] { mergeAppTrustHistory(indexOf({changed, fullAsset("1.1.0")}), kChannel, stored); }),
                 error);
    }

    void olderIndexIsRefused_data()
    {
        QTest::addColumn<QJsonObject>("index");
        QTest::addColumn<QString>("error");
        const QString older = "Application source has an older release index";
        // An index whose highest full version equals the stored latest passes; only a lower
        // highest version counts as a rollback.
        QTest::newRow("same highest version") << indexOf({fullAsset("1.1.0")}) << QString();
        QTest::newRow("newer") << indexOf({fullAsset("1.2.0")}) << QString();
        QTest::newRow("rolled back") << indexOf({fullAsset("1.0.0")}) << older;
        // 1.1.0-beta sorts below 1.1.0, so this index's highest version is still below the stored
        // latest and it is refused.
        QTest::newRow("rolled back, listing the stored version too")
            << indexOf({fullAsset("1.0.0"), fullAsset("1.1.0-beta")}) << older;
        // An index without a full entry has no version to compare and passes, even with a delta
        // below the stored latest.
        QTest::newRow("deltas only") << indexOf({updatetest::deltaAsset("0.5.0")}) << QString();
        QTest::newRow("empty") << indexOf({}) << QString();
    }

    void olderIndexIsRefused()
    {
        QFETCH(QJsonObject, index);
        QFETCH(QString, error);
        const QJsonObject stored = mergeAppTrustHistory(indexOf({fullAsset("1.0.0"), fullAsset("1.1.0")}), kChannel, {});
        QJsonObject merged;
        QCOMPARE(testkit::failureOfType<packages::Error>([&] { merged = mergeAppTrustHistory(index, kChannel, stored); }),
                 error);
        if (error.isEmpty())
            QVERIFY(packages::compareVersions(merged["channels"][kChannel]["latestVersion"].toString(), "1.1.0") >= 0);
    }

    // Channels of one platform share its version map: a version is one package on every channel.
    void platformIsSharedByItsChannels()
    {
        const QJsonObject stored = mergeAppTrustHistory(indexOf({fullAsset("2.0.0")}), kChannel, {});
        QJsonObject other = fullAsset("2.0.0");
        // The same version with another digest; on the beta channel it meets the platform map's
        // record of 2.0.0.
        other["SHA256"] = QString(64, u'e');
        QCOMPARE(testkit::failureOfType<packages::Error>(
                     [&] { mergeAppTrustHistory(indexOf({other}), "linux-x64-beta", stored); }),
                 "Application version changed its signed package identity");
        // A lower version on another channel is no rollback there; each channel has its own latest.
        const QJsonObject merged = mergeAppTrustHistory(indexOf({fullAsset("1.0.0")}), "linux-x64-beta", stored);
        QCOMPARE(merged["channels"]["linux-x64-beta"]["latestVersion"].toString(), "1.0.0");
        // Both versions now sit in the shared platform map; QJsonObject returns its keys sorted.
        QCOMPARE(merged["platforms"]["linux-x64"].toObject().keys(), QStringList({"1.0.0", "2.0.0"}));
        // Another platform keeps its own map.
        const QJsonObject arm = mergeAppTrustHistory(indexOf({other}), "linux-arm64-stable", stored);
        QCOMPARE(arm["platforms"].toObject().keys(), QStringList({"linux-arm64", "linux-x64"}));
    }

    void historyLimit_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("error");
        const QString limit = "Application release history limit reached";
        // stored counts versions before 9.0.0 is merged in, adding one: 4095 reaches exactly 4096
        // and passes, while 4096 would make 4097 and is refused.
        QTest::newRow("channel with 4096 after the merge") << "channel" << 4095 << QString();
        QTest::newRow("channel with 4097 after the merge") << "channel" << 4096 << limit;
        QTest::newRow("platform with 4096 after the merge") << "platform" << 4095 << QString();
        QTest::newRow("platform with 4097 after the merge") << "platform" << 4096 << limit;
    }

    void historyLimit()
    {
        QFETCH(QString, where);
        QFETCH(int, stored);
        QFETCH(QString, error);
        const QJsonObject versions = manyVersions(stored);
        QJsonObject document;
        // Only one map is filled per row, so each limit is shown to be checked on its own map.
        if (where == u"channel")
            document["channels"] = QJsonObject{{kChannel, QJsonObject{{"latestVersion", "0.0.1"}, {"versions", versions}}}};
        else
            document["platforms"] = QJsonObject{{"linux-x64", versions}};
        QCOMPARE(testkit::failureOfType<packages::Error>(
                     [&] { mergeAppTrustHistory(indexOf({fullAsset("9.0.0")}), kChannel, document); }),
                 error);
    }

    void malformedVersionsAreRefused()
    {
        QJsonObject asset = fullAsset("1.0.0");
        asset["Version"] = "one";
        // Versions fail when they are compared: the index's validation has refused them before.
        QCOMPARE(testkit::failureOfType<packages::Error>(
                     [&] { mergeAppTrustHistory(indexOf({fullAsset("1.0.0"), asset}), kChannel, {}); }),
                 "Invalid package version: one");
        // A stored latestVersion that is no version fails when compared with the index, so a
        // corrupt history is refused instead of being merged.
        const QJsonObject corrupt{
            {"channels", QJsonObject{{kChannel, QJsonObject{{"latestVersion", "latest"}, {"versions", QJsonObject()}}}}}};
        QCOMPARE(testkit::failureOfType<packages::Error>(
                     [&] { mergeAppTrustHistory(indexOf({fullAsset("1.0.0")}), kChannel, corrupt); }),
                 "Invalid package version: latest");
    }

    void channelWithoutDashHasAnEmptyPlatform()
    {
        // A channel name without a dash files its versions under the empty platform key.
        const QJsonObject merged = mergeAppTrustHistory(indexOf({fullAsset("1.0.0")}), "stable", {});
        QCOMPARE(merged["platforms"].toObject().keys(), QStringList({""}));
    }

    void otherTopLevelMembersAreDropped()
    {
        QJsonObject stored = mergeAppTrustHistory(indexOf({fullAsset("1.0.0")}), kChannel, {});
        stored.insert("legacy", true);
        // An unknown top-level member is not carried into the result; only channels and platforms
        // remain.
        QCOMPARE(mergeAppTrustHistory(indexOf({fullAsset("1.0.0")}), kChannel, stored).keys(),
                 QStringList({"channels", "platforms"}));
    }

    // One transaction or nothing: a refused index leaves the stored history exactly as it was.
    void storedInOneTransaction()
    {
        QTemporaryDir folder;
        const FrontendDocumentStore store(folder.filePath("orvanel.db"));
        // trustHistory merges the index into the document stored under updates/app-publisher and
        // writes the result back there.
        const QJsonObject first = trustHistory(indexOf({fullAsset("1.0.0"), fullAsset("1.1.0")}), kChannel, store);
        QCOMPARE(store.read("updates/app-publisher"), first);

        // 0.9.0 is below the stored 1.1.0, a rollback; the read after it proves the stored
        // document kept its earlier content.
        QCOMPARE(testkit::failureOfType<packages::Error>([&] { trustHistory(indexOf({fullAsset("0.9.0")}), kChannel, store); }),
                 "Application source has an older release index");
        QCOMPARE(store.read("updates/app-publisher"), first);

        const QJsonObject second = trustHistory(indexOf({fullAsset("1.2.0")}), kChannel, store);
        QCOMPARE(store.read("updates/app-publisher"), second);
        // The newer index moves the channel's latest up to 1.2.0.
        QCOMPARE(second["channels"][kChannel]["latestVersion"].toString(), "1.2.0");
    }

    void storeFailuresAreThrown()
    {
        QTemporaryDir folder;
        // The database's folder cannot be made: a file is in the way.
        QVERIFY(testkit::writeFile(folder.filePath("blocked"), "x"));
        const FrontendDocumentStore blocked(folder.filePath("blocked/orvanel.db"));
        QCOMPARE(testkit::failureOfType<packages::Error>([&] { trustHistory(indexOf({fullAsset("1.0.0")}), kChannel, blocked); }),
                 "Cannot create frontend data directory");

        // A database that cannot be read stops the merge before anything is written.
        QVERIFY(testkit::writeFile(folder.filePath("broken.db"), QByteArray(4096, 'x')));
        const FrontendDocumentStore broken(folder.filePath("broken.db"));
        // Any error text passes here; the row only requires the call to throw.
        QVERIFY(!testkit::failureOfType<packages::Error>([&] { trustHistory(indexOf({fullAsset("1.0.0")}), kChannel, broken); })
                     .isEmpty());
        QCOMPARE(testkit::readFile(folder.filePath("broken.db")), QByteArray(4096, 'x'));
    }
};

QTEST_GUILESS_MAIN(tst_AppTrustHistory)
#include "tst_apptrusthistory.moc"
