/*
 * Drives downloadMirrored against three local HTTP servers and a temporary cache folder. It checks
 * which artifact locations are tried and in what order, which hosts are put in cooldown in the
 * shared MirrorState, and which records are appended to the report array. It also checks the
 * combined error message, and that the target file and the downloads folder hold nothing extra
 * afterwards. init gives each test fresh servers, folder, state and report, and cleanup destroys
 * them. The download helper always passes server a's /feed path as the base for relative
 * locations, and failures are read as exception messages through testkit::failureOf.
 */
#include "feed/mirroreddownload.h"
#include "feed/transport.h"

#include "packages/packageerror.h"

#include "loopbackhttpserver.h"
#include "packagetestkit.h"
#include "transporttestsupport.h"

#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel;
using testkit::HttpResponse;

namespace {

// The phrase is 14 bytes long, so 64 copies give 896 bytes. artifactAt takes size and SHA-256 from
// this value, so a served copy of kContent passes the integrity check.
const QByteArray kContent = QByteArray("mirrored core ").repeated(64);
// Written to the target before a failing call, so tests can see that a failure leaves the previous
// file untouched.
const QByteArray kOldTarget = QByteArrayLiteral("previous cache file");

QJsonObject location(const QString &name, const QString &url)
{
    return QJsonObject{{"name", name}, {"url", url}};
}

// Passing other content describes an artifact whose size and hash differ from what the servers
// deliver.
QJsonObject artifactAt(const QJsonArray &locations, const QByteArray &content = kContent)
{
    return QJsonObject{{"locations", locations},
                       {"size", content.size()},
                       {"sha256", QString::fromLatin1(testkit::sha256Hex(content))}};
}

// A message is added only when given, matching success records, which carry just name and
// category.
QJsonObject record(const QString &name, const QString &category, const QString &message = {})
{
    QJsonObject entry{{"name", name}, {"category", category}};
    if (!message.isEmpty())
        entry.insert("message", message);
    return entry;
}

// Aims at the port reported by closedPort; the tests expect a request there to fail as a
// connection failure with HTTP 0.
QString refusedUrl(const QString &path)
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(testkit::LoopbackHttpServer::closedPort()).arg(path);
}

} // namespace

// Mirrored artifact downloads against real loopback servers: the order of hosts, cooldowns, the
// report, the combined message, and a staging folder that never outlives the call.
class tst_MirroredDownload : public QObject
{
    Q_OBJECT

    std::unique_ptr<testkit::LoopbackHttpServer> m_a;
    std::unique_ptr<testkit::LoopbackHttpServer> m_b;
    std::unique_ptr<testkit::LoopbackHttpServer> m_c;
    std::unique_ptr<QTemporaryDir> m_cache;
    // Persists across the download calls of one test. preferredKey holds the source key of the
    // last success, and cooldowns maps source keys to steady-clock end times.
    feed::MirrorState m_state;
    // Each call replaces its content, as firstGoodLocationDelivers shows by seeding a stale entry
    // first.
    QJsonArray m_report;

    // Named after the content hash under downloads, so downloadsFolder can check that nothing but
    // this file is left there.
    QString target() const { return m_cache->filePath("downloads/" + QString::fromLatin1(testkit::sha256Hex(kContent)) + ".ocore"); }
    QStringList downloadsFolder() const { return testkit::entriesOf(m_cache->filePath("downloads")); }

    // By default the check accepts anything, the stop token is never stopped and no progress
    // function is passed.
    void download(const QJsonObject &artifact, const std::function<void(const QString &)> &check = [](const QString &) {},
                  std::stop_token stop = {}, const std::function<void(long long, long long)> &progress = {})
    {
        feed::downloadMirrored(m_state, feedtest::loopbackTransport(), m_a->url("/feed"), artifact, target(), check,
                               m_report, stop, progress);
    }

    QString failureOf(const QJsonObject &artifact,
                      const std::function<void(const QString &)> &check = [](const QString &) {})
    {
        return testkit::failureOf([&] { download(artifact, check); });
    }

    // Creates downloads itself, so a failing call can be checked to leave the folder exactly as
    // placed.
    void placeOldTarget()
    {
        QVERIFY(QDir().mkpath(m_cache->filePath("downloads")));
        QVERIFY(testkit::writeFile(target(), kOldTarget));
    }

private slots:
    void init()
    {
        m_a = std::make_unique<testkit::LoopbackHttpServer>();
        m_b = std::make_unique<testkit::LoopbackHttpServer>();
        m_c = std::make_unique<testkit::LoopbackHttpServer>();
        m_cache = std::make_unique<QTemporaryDir>();
        // Reset so that one test's preferred host and cooldowns do not steer the next.
        m_state = {};
        m_report = {};
        QVERIFY(m_a->isListening() && m_b->isListening() && m_c->isListening());
    }

    void cleanup()
    {
        m_a.reset();
        m_b.reset();
        m_c.reset();
        m_cache.reset();
    }

    void firstGoodLocationDelivers()
    {
        m_a->route("/c.ocore", HttpResponse::ok(kContent));
        // The old target and the stale report entry show that a success overwrites the one and
        // replaces the other.
        placeOldTarget();
        m_report.append("stale record");
        QStringList checked;
        download(artifactAt({location("primary", m_a->url("/c.ocore")), location("backup", m_b->url("/c.ocore"))}),
                 [&](const QString &staged) {
                     QCOMPARE(testkit::readFile(staged), kContent);
                     checked.append(QFileInfo(staged).fileName());
                 });
        QCOMPARE(testkit::readFile(target()), kContent);
        // The check ran once, on a staged file named artifact that already held the full content
        // before the commit to target.
        QCOMPARE(checked, QStringList{"artifact"});
        QCOMPARE(m_report, QJsonArray{record("primary", "success")});
        // The preferred key is scheme, host and port; the loopback URL carries its own port, so
        // that port appears.
        QCOMPARE(m_state.preferredKey, QStringLiteral("http://127.0.0.1:%1").arg(m_a->port()));
        // The backup is never contacted once the primary has delivered.
        QVERIFY(m_b->requests().isEmpty());
        QCOMPARE(downloadsFolder(), QStringList{QFileInfo(target()).fileName()}); // no staging folder left
    }

    void locationCountIsCheckedBeforeAnyFolder_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("none") << 0;
        QTest::newRow("nine") << 9;
    }

    void locationCountIsCheckedBeforeAnyFolder()
    {
        QFETCH(int, count);
        QJsonArray locations;
        for (int i = 0; i < count; ++i)
            locations.append(location(QStringLiteral("m%1").arg(i), m_a->url(QStringLiteral("/%1").arg(i))));
        // Seeded already expired; the empty table afterwards shows that expired entries are purged
        // even when the call fails on its location count.
        m_state.cooldowns.insert("https://expired.example:443", std::chrono::steady_clock::now() - std::chrono::seconds(1));
        QCOMPARE(failureOf(artifactAt(locations)), "Expected one to eight artifact locations");
        // No downloads folder exists afterwards, so the count is checked before any file system
        // work.
        QVERIFY(!QFileInfo::exists(m_cache->filePath("downloads")));
        QVERIFY(m_state.cooldowns.isEmpty()); // expired entries went first
        QVERIFY(m_a->requests().isEmpty());
    }

    void transportFailureCoolsTheHostDown()
    {
        const QString first = refusedUrl("/a/c.ocore");
        // Resolving an absolute path keeps scheme, host and port, so both locations share one
        // source key.
        const QString second = QUrl(first).resolved(QUrl("/b/c.ocore")).toString(); // same host and port
        placeOldTarget();
        QTest::ignoreMessage(QtWarningMsg, "Core artifact source transport m1: Update connection failed (HTTP 0)");
        const QString error = failureOf(artifactAt({location("m1", first), location("m2", second)}));
        // m2 is never requested. The m1 transport failure cooled down their common host, and m2 is
        // reported as cooldown instead.
        QCOMPARE(error, "All artifact locations failed:\nm1: Update connection failed (HTTP 0)\n"
                        "m2: transport cooldown; retry later");
        QCOMPARE(m_report, QJsonArray({record("m1", "transport", "m1: Update connection failed (HTTP 0)"),
                                       record("m2", "cooldown", "m2: transport cooldown; retry later")}));
        QCOMPARE(m_state.cooldowns.keys(), QStringList{feed::artifactSourceKey(QUrl(first))});
        // The new cooldown should end about 60 seconds from now; the lower bound of 55 leaves room
        // for a slow run.
        const auto remaining = m_state.cooldowns.begin().value() - std::chrono::steady_clock::now();
        QVERIFY(remaining > std::chrono::seconds(55) && remaining <= std::chrono::seconds(60));
        QCOMPARE(testkit::readFile(target()), kOldTarget);
        QCOMPARE(downloadsFolder(), QStringList{QFileInfo(target()).fileName()});
    }

    void integrityFailureMovesOnWithoutCooldown()
    {
        // Same size as kContent but different bytes, so only the hash check fails.
        m_a->route("/c.ocore", HttpResponse::ok(QByteArray(kContent.size(), 'x')));
        m_b->route("/c.ocore", HttpResponse::withStatus(404));
        const QJsonObject artifact = artifactAt({location("a", m_a->url("/c.ocore")), location("b", m_b->url("/c.ocore"))});
        QTest::ignoreMessage(QtWarningMsg, "Core artifact source integrity a: Release artifact checksum mismatch");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Core artifact source artifact b: Update request failed \\(HTTP 404\\): "));
        const QString error = failureOf(artifact);
        QVERIFY2(error.startsWith("All artifact locations failed:\na: Release artifact checksum mismatch\n"
                                  "b: Update request failed (HTTP 404): "),
                 qPrintable(error));
        // A checksum mismatch is recorded as integrity and the 404 as artifact; neither puts a
        // host in cooldown.
        QCOMPARE(m_report.at(0).toObject()["category"], QJsonValue("integrity"));
        QCOMPARE(m_report.at(1).toObject()["category"], QJsonValue("artifact"));
        QVERIFY(m_state.cooldowns.isEmpty());

        // The next call tries the same host again, in its feed position.
        m_a->route("/c.ocore", HttpResponse::ok(kContent));
        download(artifact);
        // a is asked again in its feed position, one request per call, so an integrity failure
        // does not demote it.
        QCOMPARE(m_a->requests().size(), 2);
        QCOMPARE(m_report, QJsonArray{record("a", "success")});
    }

    void lastGoodHostGoesFirst()
    {
        m_a->route("/c.ocore", HttpResponse::withStatus(404));
        m_b->route("/c.ocore", HttpResponse::withStatus(404));
        m_c->route("/c.ocore", HttpResponse::ok(kContent));
        m_c->route("/d.ocore", HttpResponse::ok(kContent));
        const QJsonObject artifact = artifactAt({location("a", m_a->url("/c.ocore")), location("b", m_b->url("/c.ocore")),
                                                 location("c", m_c->url("/c.ocore")), location("d", m_c->url("/d.ocore"))});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Core artifact source artifact [ab]: "));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Core artifact source artifact [ab]: "));
        // a and b answer 404 and c succeeds, so the report holds three records and c's host
        // becomes preferred.
        download(artifact);
        QCOMPARE(m_report.size(), 3);
        // c.ocore and d.ocore live on the same server, so one key covers both.
        QCOMPARE(m_state.preferredKey, feed::artifactSourceKey(QUrl(m_c->url("/"))));

        // The preferred host now goes first, so c succeeds at once and a keeps its single earlier
        // request.
        download(artifact);
        QCOMPARE(m_report, QJsonArray{record("c", "success")});
        QCOMPARE(m_a->requests().size(), 1);

        // Once that host cools down, the feed order applies again and it keeps its place.
        m_state.cooldowns.insert(m_state.preferredKey, std::chrono::steady_clock::now() + std::chrono::seconds(30));
        m_a->route("/c.ocore", HttpResponse::ok(kContent));
        download(artifact);
        QCOMPARE(m_report, QJsonArray{record("a", "success")});
        QCOMPARE(m_state.preferredKey, feed::artifactSourceKey(QUrl(m_a->url("/"))));
    }

    void preferredHostInCooldownIsSkippedInItsFeedPlace()
    {
        m_a->route("/c.ocore", HttpResponse::withStatus(404));
        m_b->route("/c.ocore", HttpResponse::ok(kContent));
        // b is preferred but cooling down. It is not moved to the front and not requested, and it
        // shows up last in the message as cooldown.
        m_state.preferredKey = feed::artifactSourceKey(QUrl(m_b->url("/")));
        m_state.cooldowns.insert(m_state.preferredKey, std::chrono::steady_clock::now() + std::chrono::seconds(30));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Core artifact source artifact a: "));
        const QString error = failureOf(artifactAt({location("a", m_a->url("/c.ocore")), location("b", m_b->url("/c.ocore"))}));
        QVERIFY(error.endsWith("\nb: transport cooldown; retry later"));
        QCOMPARE(m_report.at(0).toObject()["name"], QJsonValue("a"));
        QVERIFY(m_b->requests().isEmpty());
    }

    void expiredCooldownIsTriedAgain()
    {
        m_a->route("/c.ocore", HttpResponse::ok(kContent));
        const QString key = feed::artifactSourceKey(QUrl(m_a->url("/")));
        // An entry one millisecond past its end counts as expired: a is requested and the entry is
        // removed.
        m_state.cooldowns.insert(key, std::chrono::steady_clock::now() - std::chrono::milliseconds(1));
        download(artifactAt({location("a", m_a->url("/c.ocore"))}));
        QCOMPARE(m_report, QJsonArray{record("a", "success")});
        QVERIFY(m_state.cooldowns.isEmpty());
    }

    // With 64 live entries already present, recording one more failure still leaves 64 entries
    // with the new key among them, so an earlier entry made room.
    void cooldownTableStaysBounded()
    {
        const auto later = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int i = 0; i < 64; ++i)
            m_state.cooldowns.insert(QStringLiteral("https://h%1.example:443").arg(i), later);
        const QString refused = refusedUrl("/c.ocore");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Core artifact source transport m: "));
        failureOf(artifactAt({location("m", refused)}));
        QCOMPARE(m_state.cooldowns.size(), 64);
        QVERIFY(m_state.cooldowns.contains(feed::artifactSourceKey(QUrl(refused))));
    }

    void sourceKeys_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("key");
        // The host is lowercased and the https default port is written out as 443.
        QTest::newRow("default port") << QUrl("https://CDN.Example.org/x/y.ocore") << "https://cdn.example.org:443";
        QTest::newRow("own port") << QUrl("https://cdn.example.org:8443/y") << "https://cdn.example.org:8443";
        // http without a port also gets 443, so the key does not follow the scheme's own default
        // port.
        QTest::newRow("443 whatever the scheme") << QUrl("http://127.0.0.1/y") << "http://127.0.0.1:443";
        // Every local file URL shares the single key local.
        QTest::newRow("local file") << QUrl::fromLocalFile("/srv/feed/y.ocore") << "local";
    }

    void sourceKeys()
    {
        QFETCH(QUrl, url);
        QFETCH(QString, key);
        QCOMPARE(feed::artifactSourceKey(url), key);
    }

    void relativeLocationsResolveAgainstTheBase()
    {
        m_a->route("/feed/cores/c.ocore", HttpResponse::ok(kContent));
        // The base is /feed with no trailing slash, yet cores/c.ocore resolves to
        // /feed/cores/c.ocore, so the base is treated as a folder rather than by plain URL
        // resolution.
        download(artifactAt({location("feed", "cores/c.ocore")}));
        QCOMPARE(m_report, QJsonArray{record("feed", "success")});
        QCOMPARE(m_a->requestsFor("/feed/cores/c.ocore").size(), 1);
    }

    void localFeedFolderLocations()
    {
        QVERIFY(QDir().mkpath(m_cache->filePath("feed/cores")));
        QVERIFY(testkit::writeFile(m_cache->filePath("feed/cores/c.ocore"), kContent));
        // A default Transport and a local folder path as base: the artifact is copied from the
        // folder and the preferred key becomes local.
        feed::downloadMirrored(m_state, feed::Transport(), m_cache->filePath("feed"),
                               artifactAt({location("folder", "cores/c.ocore")}), target(), [](const QString &) {}, m_report,
                               {}, {});
        QCOMPARE(testkit::readFile(target()), kContent);
        QCOMPARE(m_state.preferredKey, QStringLiteral("local"));
    }

    void unresolvableLocationEndsTheCall()
    {
        QCOMPARE(testkit::failureOf([&] {
                     // A base with a query is refused for the whole call with its own message, not
                     // recorded per location.
                     feed::downloadMirrored(m_state, feedtest::loopbackTransport(), "https://feeds.example.org/f?token=1",
                                            artifactAt({location("feed", "cores/c.ocore")}), target(),
                                            [](const QString &) {}, m_report, {}, {});
                 }),
                 "Feed base URL cannot contain a query");
    }

    void refusedPackageTriesTheNextLocation()
    {
        m_a->route("/c.ocore", HttpResponse::ok(kContent));
        m_b->route("/c.ocore", HttpResponse::ok(kContent));
        QString stagedPath;
        int checks = 0;
        QList<bool> stagedExistsAtStart;
        QTest::ignoreMessage(QtWarningMsg, "Core artifact source integrity a: Package checksum mismatch: bin/core");
        // The first check throws packages::Error, which is recorded as integrity for a. b is then
        // downloaded and checked a second time, and the call succeeds.
        download(
            artifactAt({location("a", m_a->url("/c.ocore")), location("b", m_b->url("/c.ocore"))}),
            [&](const QString &staged) {
                stagedPath = staged;
                if (++checks == 1)
                    throw packages::Error("Package checksum mismatch: bin/core");
            },
            {},
            [&](long long received, long long) {
                // Each location's transfer reports 0 received at its start. For b, stagedPath
                // still names a's refused copy, which must already be gone by then.
                if (received == 0)
                    stagedExistsAtStart.append(!stagedPath.isEmpty() && QFileInfo::exists(stagedPath));
            });
        QCOMPARE(m_report, QJsonArray({record("a", "integrity", "a: Package checksum mismatch: bin/core"), record("b", "success")}));
        QCOMPARE(stagedExistsAtStart, QList<bool>({false, false})); // the refused copy was gone first
        QVERIFY(m_state.cooldowns.isEmpty());
        // After the call, the folder that held the staged copies is gone too.
        QVERIFY(!QFileInfo::exists(QFileInfo(stagedPath).absolutePath()));
    }

    void failuresThatEndTheCallAtOnce_data()
    {
        QTest::addColumn<QJsonObject>("artifactChange");
        QTest::addColumn<bool>("checkThrowsOther");
        QTest::addColumn<QString>("error");
        // Size 0 is invalid, and 1e15 bytes fails the space check. A check throwing
        // std::logic_error rather than packages::Error ends the call with that message instead of
        // moving on.
        QTest::newRow("invalid size") << QJsonObject{{"size", 0}} << false << "Invalid artifact size";
        QTest::newRow("too little space") << QJsonObject{{"size", 1e15}} << false
                                          << "Not enough space to stage and commit the core artifact";
        QTest::newRow("a package check that fails otherwise") << QJsonObject() << true << "bug in the check";
    }

    void failuresThatEndTheCallAtOnce()
    {
        QFETCH(QJsonObject, artifactChange);
        QFETCH(bool, checkThrowsOther);
        QFETCH(QString, error);
        m_a->route("/c.ocore", HttpResponse::ok(kContent));
        m_b->route("/c.ocore", HttpResponse::ok(kContent));
        placeOldTarget();
        QJsonObject artifact = artifactAt({location("a", m_a->url("/c.ocore")), location("b", m_b->url("/c.ocore"))});
        for (auto it = artifactChange.begin(); it != artifactChange.end(); ++it)
            artifact.insert(it.key(), it.value());
        QCOMPARE(failureOf(artifact,
                           [&](const QString &) {
                               if (checkThrowsOther)
                                   throw std::logic_error("bug in the check");
                           }),
                 error);
        // b is never requested in any row, so each of these failures stops the call at its first
        // location.
        QVERIFY(m_b->requests().isEmpty());
        QCOMPARE(testkit::readFile(target()), kOldTarget);
        QCOMPARE(downloadsFolder(), QStringList{QFileInfo(target()).fileName()});
    }

    void cancellationLeavesNothingBehind()
    {
        m_a->route("/c.ocore", HttpResponse{200, {}, kContent, -2, 0, 0, 64});
        m_b->route("/c.ocore", HttpResponse::ok(kContent));
        placeOldTarget();
        std::stop_source stop;
        // The stop is requested 100 ms into the call; cancellation ends it without trying b,
        // without a cooldown and without touching the old target.
        const feedtest::DelayedStop guard(stop, std::chrono::milliseconds(100));
        const QString error = testkit::failureOf([&] {
            download(artifactAt({location("a", m_a->url("/c.ocore")), location("b", m_b->url("/c.ocore"))}),
                     [](const QString &) {}, stop.get_token());
        });
        QCOMPARE(error, "Operation cancelled");
        QVERIFY(m_b->requests().isEmpty());
        QCOMPARE(testkit::readFile(target()), kOldTarget);
        QCOMPARE(downloadsFolder(), QStringList{QFileInfo(target()).fileName()});
        QVERIFY(m_state.cooldowns.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_MirroredDownload)
#include "tst_mirroreddownload.moc"
