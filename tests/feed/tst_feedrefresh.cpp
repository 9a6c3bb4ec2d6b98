/*
 * Runs ReleaseFeed refreshes against a LoopbackHttpServer or a local source folder and inspects
 * what they leave on disk: the active.json pointer, the snapshots folder and the trust document in
 * FrontendDocumentStore. Publisher keys are generated once per run. init and cleanup give each
 * test a new server and FeedEnvironment, and refreshed() a new ReleaseFeed whose constructor loads
 * the cache. state() captures what a refusal must leave untouched, for comparison before and
 * after. The same executable, started with "--child", becomes a lock holder or a refresh frozen at
 * a named step, which the parent kills.
 */
#include "feed/releasefeed.h"

#include "packages/compatibility.h"
#include "packages/downloadcacheaccess.h"
#include "platform/filelock.h"
#include "storage/frontenddocumentstore.h"

#include "feedenvironment.h"
#include "feedpublisher.h"
#include "feedtestdata.h"
#include "loopbackhttpserver.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <iostream>
#include <thread>

#include <sys/time.h>

using namespace orvanel;
using feedtest::FeedEnvironment;
using feedtest::FeedFiles;
using feedtest::FeedPublisher;

namespace {

// Key under which FrontendDocumentStore keeps the trust document that trust() and trustRevision()
// read.
const QString kTrustKey = QStringLiteral("updates/feed-publisher-v1/orvanel");

// Builds a feed whose single release targets this host's OS and architecture and lists four
// capabilities; firstRefreshPublishes then expects its status "available". revision sets the feed
// revision published.
QJsonObject offeredFeed(int revision = 1)
{
    QJsonObject release = feedtest::release();
    release["capabilities"] = QJsonObject{{"game.lifecycle", 1}, {"input.configuration", 1}, {"package.catalog", 1},
                                          {"package.validation", 1}};
    release["target"] = QJsonObject{{"os", packages::hostPlatform()}, {"arch", packages::hostArchitecture()}};
    return FeedPublisher::feed(revision, QJsonArray{release});
}

// Fixed image bytes that the "banner of another image kind" row both serves as the banner and
// passes to FeedPublisher::feed.
QByteArray gifPixel()
{
    return QByteArray::fromHex("47494638396101000100800000000000ffffff2c00000000010001000002024401003b");
}

// Unparsable or non-object text yields an empty object, as QJsonDocument gives for invalid input.
QJsonObject readJson(const QString &path)
{
    return QJsonDocument::fromJson(testkit::readFile(path)).object();
}

// Entries of the folder (recursively) whose names start with one of the prefixes.
QStringList leftovers(const QString &folder)
{
    QStringList found;
    // Hidden entries are included and subfolders are walked, so a leftover anywhere under the
    // cache, snapshots included, is found.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = QFileInfo(it.next()).fileName();
        if (name.startsWith("feed-") || name.startsWith("replaced-"))
            found.append(name);
    }
    return found;
}

QStringList snapshotsIn(const QString &cacheFolder)
{
    // Folder names in name order; each snapshot folder is named by its index hash, so tests
    // compare this list with sorted hashes.
    return QDir(cacheFolder + "/snapshots").entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// Child processes of the tests: the same program, started with "--child" and a task.
int runChildTask(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // mid(2) skips the program path and "--child", so index 0 is the task and later entries are
    // its parameters.
    const QStringList arguments = application.arguments().mid(2);
    const QString task = arguments.value(0);
    if (task == "hold-lock") {
        // Holds the refresh lock as a refresh of another process would, until it is killed.
        orvanel::platform::FileLock lock(arguments.value(1));
        // Exit code 3 marks a lock that could not be taken, distinct from the 2 returned for an
        // unknown task.
        if (lock.tryLock() != orvanel::platform::FileLock::Result::Acquired)
            return 3;
        // std::endl flushes, so the parent's waitForReadyRead sees "locked" only once the lock is
        // held.
        std::cout << "locked" << std::endl;
        std::string line;
        // The parent never closes this process's stdin, so the loop only blocks and keeps the lock
        // held.
        while (std::getline(std::cin, line)) {
        }
        return 0;
    }
    if (task == "refresh-until") {
        // Refreshes and stops for good right after the given step, to be killed there.
        ReleaseFeed::Settings settings;
        // arguments.value(2) is the keys.json written in initTestCase, so the child trusts the
        // same publisher keys as the parent.
        settings.publisherKeys = readJson(arguments.value(2));
        settings.transport = feedtest::loopbackTransport();
        const QString wanted = arguments.value(1);
        // Called after each refresh step; at the wanted step it reports to the parent and then
        // sleeps forever inside the refresh, so the parent kills it with that step done and the
        // next not begun.
        settings.refreshStepDone = [wanted](const QString &step) {
            if (step != wanted)
                return;
            std::cout << "reached " << step.toStdString() << std::endl;
            for (;;)
                std::this_thread::sleep_for(std::chrono::seconds(1));
        };
        ReleaseFeed feed(settings);
        // If the refresh ends without reaching the wanted step, the child reports "ended" with the
        // error and exits 1; the parent then fails on the missing "reached" line.
        QObject::connect(&feed, &ReleaseFeed::changed, &application, [&feed] {
            if (!feed.busy()) {
                std::cout << "ended " << feed.error().toStdString() << std::endl;
                QCoreApplication::exit(1);
            }
        });
        feed.refresh();
        return application.exec();
    }
    return 2;
}

} // namespace

using Setup = std::function<void(class tst_FeedRefresh &)>;
// Lets data rows carry a setup function taking the test object; the class is only declared inside
// the std::function type, and its members are public so setups can reach them.
Q_DECLARE_METATYPE(Setup)

// The refresh end to end against a real HTTP server on 127.0.0.1 and against local folders: what
// the first refresh publishes, conditional fetches, every refusal leaving the cache, the trust
// document and the loaded feed as they were, repair, the cross-process lock, cancellation, and
// processes killed in the middle of a refresh.
class tst_FeedRefresh : public QObject
{
    Q_OBJECT

public:
    // Holds the generated publisher keys and keys.json, shared by all tests and by child
    // processes.
    QTemporaryDir m_keys;
    FeedPublisher m_publisher;
    // Recreated by init for each test from networkSource(), so m_server must exist first.
    std::unique_ptr<FeedEnvironment> m_environment;
    std::unique_ptr<testkit::LoopbackHttpServer> m_server;
    // cleanup resets it before the environment and the server.
    std::unique_ptr<ReleaseFeed> m_feed;

    QString networkSource() const { return m_server->url("/feed/"); }
    QString cacheFolder() const { return m_environment->cacheFolder(); }
    QJsonObject pointer() const { return readJson(cacheFolder() + "/active.json"); }
    // Empty when no trust document was stored, as after an unsigned folder feed.
    QJsonObject trust() const { return FrontendDocumentStore().read(kTrustKey); }
    int trustRevision() const
    {
        const QJsonObject document = trust();
        // Missing members give 0, since QJsonValue::toInt defaults to 0.
        return document["channels"]["stable"]["revision"].toInt();
    }

    // Publishes feed on the server, signed with keyId; rows that want an unsigned feed pass an
    // empty keyId.
    void serve(const QJsonObject &feed, const QString &keyId = "test-feed", const QByteArray &banner = feedtest::pngImage())
    {
        FeedPublisher::route(*m_server, m_publisher.files(feed, keyId, banner));
    }

    // Builds a fresh object (which loads the cache) and refreshes it to the end.
    ReleaseFeed &refreshed()
    {
        m_feed = std::make_unique<ReleaseFeed>(feedtest::testSettings(m_publisher));
        finish(*m_feed);
        return *m_feed;
    }

    // refresh() returns while the work goes on; QTRY processes events until busy() turns false or
    // 30 s pass.
    static void finish(ReleaseFeed &feed)
    {
        feed.refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!feed.busy(), 30000);
    }

    // What a refusal must leave as it was.
    QStringList state() const
    {
        // The pointer text is compared byte for byte, plus the trust document and every snapshot
        // entry as its path, any link target and the SHA-256 of file content; sorting removes any
        // dependence on iteration order.
        QStringList entries{QString::fromUtf8(testkit::readFile(cacheFolder() + "/active.json")),
                            QString::fromUtf8(QJsonDocument(trust()).toJson())};
        QDirIterator it(cacheFolder() + "/snapshots", QDir::AllEntries | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            entries.append(info.filePath() + (info.isSymLink() ? " -> " + info.symLinkTarget() : QString())
                           + (info.isFile() ? QString::fromLatin1(testkit::sha256Hex(testkit::readFile(info.filePath()))) : QString()));
        }
        entries.sort();
        return entries;
    }

private slots:
    void initTestCase()
    {
        // Keys are generated once for the whole run; keys.json lets child processes build the same
        // settings.
        QVERIFY(m_publisher.generate(m_keys.path()));
        QVERIFY(testkit::writeFile(m_keys.filePath("keys.json"), QJsonDocument(m_publisher.keys()).toJson()));
    }

    void init()
    {
        // A new server per test means request logs and routes start empty.
        m_server = std::make_unique<testkit::LoopbackHttpServer>();
        QVERIFY(m_server->isListening());
        m_environment = std::make_unique<FeedEnvironment>(networkSource());
    }

    void cleanup()
    {
        m_feed.reset();
        m_environment.reset();
        m_server.reset();
    }

    void firstRefreshPublishes()
    {
        const FeedFiles files = m_publisher.files(offeredFeed());
        FeedPublisher::route(*m_server, files);
        m_feed = std::make_unique<ReleaseFeed>(feedtest::testSettings(m_publisher));
        QStringList phases;
        // Records a phase only when it differs from the last one recorded, so repeated changed
        // signals within one phase add nothing.
        connect(m_feed.get(), &ReleaseFeed::changed, this, [&] {
            if (phases.isEmpty() || phases.last() != m_feed->phase())
                phases.append(m_feed->phase());
        });
        QSignalSpy content(m_feed.get(), &ReleaseFeed::contentChanged);
        m_feed->refresh();
        // refresh() returns while the work is still running, cancellable and with unknown
        // progress.
        QVERIFY(m_feed->busy());
        QVERIFY(m_feed->canCancel());
        QVERIFY(!m_feed->progressKnown());
        QTRY_VERIFY_WITH_TIMEOUT(!m_feed->busy(), 30000);
        QCOMPARE(phases, QStringList({"Refreshing release cache", "Cache refreshed"}));
        QVERIFY2(m_feed->error().isEmpty(), qPrintable(m_feed->error()));
        // contentChanged fires exactly once for the newly published feed.
        QCOMPARE(content.count(), 1);
        QCOMPARE(m_feed->revision(), 2);
        QVERIFY(m_feed->authenticated());
        QVERIFY(!m_feed->catalogCached()); // fresh from the source, not from the cache
        QCOMPARE(m_feed->feedDocument(), offeredFeed());
        QCOMPARE(m_feed->coreCatalog()[0].toMap()["status"].toString(), "available");
        QCOMPARE(m_feed->progress(), 0.0);

        // The snapshot folder is named by the SHA-256 of the index bytes served, and the pointer
        // records the same hash.
        const QString hash = QString::fromLatin1(testkit::sha256Hex(files.index));
        const QJsonObject written = pointer();
        QCOMPARE(written["sha256"].toString(), hash);
        // A first publication has no previous snapshot, so previousHash is empty.
        QCOMPARE(written["previousHash"].toString(), "");
        QCOMPARE(written["source"].toString(), networkSource());
        QCOMPARE(written["authenticated"], QJsonValue(true));
        QCOMPARE(written["etag"].toString(), "\"v1\"");
        QCOMPARE(written["revision"].toInt(), 1);
        // The pointer must hold exactly twelve members, so an added or dropped member fails here.
        QCOMPARE(written.keys().size(), 12);
        QCOMPARE(trustRevision(), 1);
        QCOMPARE(snapshotsIn(cacheFolder()), QStringList{hash});
        QCOMPARE(testkit::readFile(cacheFolder() + "/snapshots/" + hash + "/index.signature.json"), files.signature);
        QCOMPARE(QUrl(m_feed->banner("igspc.pm2008")).toLocalFile(),
                 cacheFolder() + "/snapshots/" + hash + "/assets/banner.png");
        QVERIFY(leftovers(cacheFolder()).isEmpty());
        const QList<testkit::HttpRequest> index = m_server->requestsFor("/feed/index.json");
        QCOMPARE(index.size(), 1);
        // With no cached validator, the first fetch is unconditional.
        QVERIFY(!index[0].headers.contains("if-none-match"));
        QCOMPARE(index[0].headers.value("user-agent"), "Orvanel-updates/1");

        // The next start finds the same feed in the cache.
        const ReleaseFeed restarted(feedtest::testSettings(m_publisher));
        QVERIFY(restarted.catalogCached());
        QCOMPARE(restarted.feedDocument(), offeredFeed());
    }

    void notModifiedReusesTheSnapshot()
    {
        serve(offeredFeed());
        refreshed();
        const QJsonObject first = pointer();
        const QStringList before = state();
        // The server now answers the index with 304 and the same ETag, so the refresh must reuse
        // the snapshot on disk.
        m_server->route("/feed/index.json", testkit::HttpResponse::withStatus(304, {{"ETag", "\"v1\""}}));
        ReleaseFeed &feed = refreshed();
        QVERIFY2(feed.error().isEmpty(), qPrintable(feed.error()));
        QCOMPARE(feed.phase(), "Cache refreshed");
        // The stored ETag is sent back as If-None-Match.
        QCOMPARE(m_server->requestsFor("/feed/index.json").last().headers.value("if-none-match"), "\"v1\"");
        QCOMPARE(m_server->requestsFor("/feed/assets/banner.png").size(), 1); // banners came from the snapshot
        QCOMPARE(pointer(), first); // validators and previousHash kept
        QCOMPARE(state(), before);
        QVERIFY(leftovers(cacheFolder()).isEmpty());
    }

    void newRevisionsKeepOnePrevious()
    {
        QStringList hashes;
        // Each revision is published and refreshed in turn; previousHash names the snapshot of the
        // revision just before, and is empty for the first.
        for (int revision = 1; revision <= 3; ++revision) {
            serve(offeredFeed(revision));
            ReleaseFeed &feed = refreshed();
            QVERIFY2(feed.error().isEmpty(), qPrintable(feed.error()));
            hashes.append(pointer()["sha256"].toString());
            QCOMPARE(pointer()["previousHash"].toString(), revision == 1 ? QString() : hashes[revision - 2]);
        }
        // After three revisions only the last two snapshots remain; sorting matches the QDir::Name
        // order of snapshotsIn.
        QStringList kept{hashes[1], hashes[2]};
        kept.sort();
        QCOMPARE(snapshotsIn(cacheFolder()), kept);
        QCOMPARE(trustRevision(), 3);
    }

    void refusalsChangeNothing_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("error");
        // Each setup runs after a successful refresh of revision 1 and prepares what the next
        // refresh meets; an empty error accepts any non-empty message.
        const auto row = [](const char *name, Setup setup, const QString &error) { QTest::newRow(name) << setup << error; };
        row("unsigned network feed", [](tst_FeedRefresh &test) {
                // The feed is served without a signature, and the signature URL named by the index
                // hash answers with an empty body.
                test.serve(offeredFeed(2), "");
                test.m_server->route(("/feed/signatures/" + testkit::sha256Hex(feedtest::bytes(offeredFeed(2))) + ".json"),
                                     testkit::HttpResponse::ok(""));
            }, "Network feed requires a publisher signature");
        row("older revision", [](tst_FeedRefresh &test) {
                test.serve(offeredFeed(2));
                // Revision 2 is accepted and trusted first, so serving revision 1 afterwards is a
                // downgrade.
                test.refreshed();
                test.serve(offeredFeed(1));
            }, "Older feed revision rejected");
        row("another document of the same revision", [](tst_FeedRefresh &test) {
                // Same revision 1 as the trusted one, but with notices emptied, so its content
                // differs.
                test.serve(feedtest::with(offeredFeed(1), "notices", QJsonArray()));
            }, "Feed revision already has different content");
        row("foreign signature", [](tst_FeedRefresh &test) { test.serve(offeredFeed(2), "test-stranger"); },
            "Unknown publisher signing key");
        row("application key on the application feed id", [](tst_FeedRefresh &test) {
                test.serve(feedtest::with(offeredFeed(2), "feedId", "orvanel.app"), "test-app");
            }, "Signing key is not authorized for this feed");
        row("feed key on another feed id", [](tst_FeedRefresh &test) {
                test.serve(feedtest::with(offeredFeed(2), "feedId", "orvanel.other"));
            }, "Signing key is not authorized for this feed");
        row("channel beta", [](tst_FeedRefresh &test) { test.serve(feedtest::with(offeredFeed(2), "channel", "beta")); },
            "Invalid feed channel");
        row("banner of another image kind", [](tst_FeedRefresh &test) {
                // The image bytes replace the banner both in the revision 2 feed and on the
                // server, so the refusal comes from decoding rather than a checksum.
                test.serve(FeedPublisher::feed(2, offeredFeed()["releases"].toArray(), gifPixel()), "test-feed", gifPixel());
            }, "Banner image cannot be decoded");
        row("banner bytes that lie", [](tst_FeedRefresh &test) {
                test.serve(offeredFeed(2));
                // The banner URL now serves a different image than the one the signed feed was
                // built with.
                test.m_server->route("/feed/assets/banner.png", testkit::HttpResponse::ok(feedtest::pngImage(7, 3)));
            }, "Release artifact checksum mismatch");
        row("oversized index", [](tst_FeedRefresh &test) {
                // 4 MiB plus one byte of spaces; only a refusal is required, not a particular
                // message.
                test.m_server->route("/feed/index.json", testkit::HttpResponse::ok(QByteArray(4 * 1024 * 1024 + 1, ' ')));
            }, "");
        row("snapshot replaced by a link", [](tst_FeedRefresh &test) {
                // The live snapshot is moved out and a symbolic link to it left in its place, so
                // both the cache load and the refresh meet a redirected path.
                const QString snapshot = test.cacheFolder() + "/snapshots/" + test.pointer()["sha256"].toString();
                QDir().rename(snapshot, test.m_environment->path("moved"));
                QFile::link(test.m_environment->path("moved"), snapshot);
                test.serve(offeredFeed(1));
            }, "Redirected feed path");
        row("pointer that is not JSON", [](tst_FeedRefresh &test) {
                // A pointer cut to "{" cannot be parsed; the constructor logs a warning and the
                // refresh refuses.
                testkit::writeFile(test.cacheFolder() + "/active.json", "{");
                test.serve(offeredFeed(2));
            }, "Cannot read feed revision history");
    }

    void refusalsChangeNothing()
    {
        QFETCH(Setup, setup);
        QFETCH(QString, error);
        serve(offeredFeed(1));
        refreshed();
        setup(*this);
        // Captured after setup, so rows that damage the cache are compared with the damaged state.
        const QStringList before = state();
        // These two rows break the cache, so the constructor's load warning is expected as well.
        if (QTest::currentDataTag() == QByteArray("snapshot replaced by a link"))
            QTest::ignoreMessage(QtWarningMsg, "Cached release feed not loaded: Redirected feed path");
        if (QTest::currentDataTag() == QByteArray("pointer that is not JSON"))
            QTest::ignoreMessage(QtWarningMsg, "Cached release feed not loaded: Invalid feed cache pointer");
        m_feed = std::make_unique<ReleaseFeed>(feedtest::testSettings(m_publisher));
        // Whatever the constructor loaded, possibly nothing, must still be loaded after the failed
        // refresh.
        const QJsonObject loaded = m_feed->feedDocument();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Release feed refresh failed: "));
        finish(*m_feed);
        if (error.isEmpty())
            QVERIFY(!m_feed->error().isEmpty());
        else
            QCOMPARE(m_feed->error(), error);
        QCOMPARE(m_feed->phase(), "Refresh failed");
        QCOMPARE(m_feed->feedDocument(), loaded);
        QCOMPARE(state(), before);
        QVERIFY(leftovers(cacheFolder()).isEmpty());
    }

    void aDowngradeOfAFolderSourceIsRefused()
    {
        // A folder source replaces the network; no HTTP request is made.
        const QString folder = m_environment->path("source");
        FeedEnvironment::setSource(folder);
        FeedPublisher::writeFolder(folder, m_publisher.files(offeredFeed(1)));
        QVERIFY(refreshed().authenticated());
        QVERIFY(m_server->requests().isEmpty());

        // An unsigned revision 2 after a signed revision 1 is refused, leaving the cache and trust
        // untouched.
        FeedPublisher::writeFolder(folder, m_publisher.files(offeredFeed(2), ""));
        const QStringList before = state();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Release feed refresh failed: "));
        ReleaseFeed &feed = refreshed();
        QCOMPARE(feed.error(), "An authenticated feed cannot be replaced by an unsigned feed");
        QCOMPARE(state(), before);
        QVERIFY(feed.catalogCached()); // the cached feed stays in use
    }

    void anUnsignedFolderIsAccepted()
    {
        const QString folder = m_environment->path("source");
        FeedEnvironment::setSource(folder);
        FeedPublisher::writeFolder(folder, m_publisher.files(offeredFeed(1), ""));
        ReleaseFeed &feed = refreshed();
        QVERIFY2(feed.error().isEmpty(), qPrintable(feed.error()));
        // An unsigned folder feed is accepted but unauthenticated: no ETag, no trust document, no
        // signature file in the snapshot, and releases shown as "unverified".
        QVERIFY(!feed.authenticated());
        QCOMPARE(pointer()["authenticated"], QJsonValue(false));
        QCOMPARE(pointer()["etag"].toString(), "");
        QVERIFY(trust().isEmpty());
        QVERIFY(!QFile::exists(cacheFolder() + "/snapshots/" + pointer()["sha256"].toString() + "/index.signature.json"));
        QCOMPARE(feed.coreCatalog()[0].toMap()["status"].toString(), "unverified");

        // A signature file, once there, has to verify.
        FeedPublisher::writeFolder(folder, m_publisher.files(offeredFeed(2), "test-stranger"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Release feed refresh failed: "));
        QCOMPARE(refreshed().error(), "Unknown publisher signing key");
    }

    void aDamagedSnapshotIsRepaired()
    {
        serve(offeredFeed());
        refreshed();
        const QString index = cacheFolder() + "/snapshots/" + pointer()["sha256"].toString() + "/index.json";
        const QByteArray good = testkit::readFile(index);
        // Replacing one letter keeps the file length, and the damage is found through the
        // checksum, as the expected warning shows.
        testkit::writeFile(index, QByteArray(good).replace("stable", "stablE"));
        QTest::ignoreMessage(QtWarningMsg, "Cached release feed not loaded: Cached feed checksum mismatch");
        ReleaseFeed &feed = refreshed();
        QVERIFY2(feed.error().isEmpty(), qPrintable(feed.error()));
        QCOMPARE(testkit::readFile(index), good);
        // The refresh sends no If-None-Match, so the server returns the full index, which rewrites
        // the damaged file.
        QVERIFY(!m_server->requestsFor("/feed/index.json").last().headers.contains("if-none-match"));
        QVERIFY(leftovers(cacheFolder()).isEmpty());
    }

    void anotherProcessHoldsTheLock()
    {
        serve(offeredFeed());
        // The child locks refresh.lock inside the cache folder, so the folder must exist before
        // any refresh creates it.
        QDir().mkpath(cacheFolder());
        QProcess holder;
        holder.start(QCoreApplication::applicationFilePath(),
                     {"--child", "hold-lock", cacheFolder() + "/refresh.lock"});
        // Waiting for "locked" ensures the lock is held before this process tries.
        QVERIFY(holder.waitForReadyRead(20000));
        QCOMPARE(holder.readLine().trimmed(), "locked");

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Release feed refresh failed: "));
        QCOMPARE(refreshed().error(), "Another feed refresh is in progress");
        // A holder that lives is never taken over, however old its lock.
        const timeval old[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
        QCOMPARE(::utimes(QFile::encodeName(cacheFolder() + "/refresh.lock").constData(), old), 0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Release feed refresh failed: "));
        QCOMPARE(refreshed().error(), "Another feed refresh is in progress");
        // No refresh got past the lock, so no pointer was ever written.
        QVERIFY(!QFile::exists(cacheFolder() + "/active.json"));

        // A holder that died leaves a stale lock.
        holder.kill();
        QVERIFY(holder.waitForFinished(10000));
        // The lock file remains after the holder dies, yet the next refresh proceeds, so the
        // file's existence alone does not block.
        QVERIFY(QFile::exists(cacheFolder() + "/refresh.lock"));
        ReleaseFeed &feed = refreshed();
        QVERIFY2(feed.error().isEmpty(), qPrintable(feed.error()));
    }

    void cancelDuringTheFetch()
    {
        serve(offeredFeed(1));
        refreshed();
        testkit::HttpResponse stalled = testkit::HttpResponse::ok(feedtest::bytes(offeredFeed(2)));
        // The index response stalls (stallAfter 20), keeping the second fetch open until it is
        // cancelled.
        stalled.stallAfter = 20;
        m_server->route("/feed/index.json", stalled);
        m_feed = std::make_unique<ReleaseFeed>(feedtest::testSettings(m_publisher));
        QVERIFY(m_feed->catalogCached());
        const QStringList before = state();
        QStringList phases;
        // This handler records every changed signal, so the comparison below also proves exactly
        // three were emitted.
        connect(m_feed.get(), &ReleaseFeed::changed, this, [&] { phases.append(m_feed->phase()); });
        m_feed->refresh();
        // Two requests: one from refreshed(), one from the refresh now stalled.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor("/feed/index.json").size(), 2, 10000);
        m_feed->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(!m_feed->busy(), 10000);
        QCOMPARE(phases, QStringList({"Refreshing release cache", "Cancelling", "Cancelled"}));
        QVERIFY(m_feed->error().isEmpty());
        QVERIFY(m_feed->catalogCached());
        QCOMPARE(m_feed->feedDocument(), offeredFeed(1));
        QCOMPARE(state(), before);
    }

    void whatMayStopARefresh()
    {
        serve(offeredFeed());
        m_feed = std::make_unique<ReleaseFeed>(feedtest::testSettings(m_publisher));
        // A busyGuard that returns text refuses the refresh at once, with that text as error and a
        // single changed signal.
        m_feed->busyGuard = [] { return QStringLiteral("Wait for the current package operation"); };
        QSignalSpy changed(m_feed.get(), &ReleaseFeed::changed);
        m_feed->refresh();
        QVERIFY(!m_feed->busy());
        QCOMPARE(m_feed->error(), "Wait for the current package operation");
        QCOMPARE(m_feed->phase(), "Refresh failed");
        QCOMPARE(changed.count(), 1);

        m_feed->busyGuard = nullptr;
        {
            // Holding exclusive download cache access also refuses the refresh synchronously; the
            // hold ends with the scope.
            const auto cleanup = DownloadCacheAccess::acquireExclusive();
            QVERIFY(cleanup);
            m_feed->refresh();
            QVERIFY(!m_feed->busy());
            QCOMPARE(m_feed->error(), "Wait for download cache cleanup to finish");
            QCOMPARE(m_feed->phase(), "Refresh failed"); // the phase stays as it was
            QCOMPARE(changed.count(), 2);
        }
        // While the refresh runs, the cleanup has to wait.
        m_feed->refresh();
        QVERIFY(m_feed->busy());
        // A running refresh holds download cache access itself, so exclusive access fails until it
        // ends; the final acquire is a temporary and is released at once.
        QVERIFY(!DownloadCacheAccess::acquireExclusive());
        QTRY_VERIFY_WITH_TIMEOUT(!m_feed->busy(), 30000);
        QVERIFY(m_feed->error().isEmpty());
        QVERIFY(DownloadCacheAccess::acquireExclusive());
    }

    void startRefreshesOnce()
    {
        serve(offeredFeed());
        m_feed = std::make_unique<ReleaseFeed>(feedtest::testSettings(m_publisher));
        // start() begins a refresh the first time only; the second call leaves the feed idle and
        // fetches nothing.
        m_feed->start();
        QVERIFY(m_feed->busy());
        QTRY_VERIFY_WITH_TIMEOUT(!m_feed->busy(), 30000);
        m_feed->start();
        QVERIFY(!m_feed->busy());
        QCOMPARE(m_server->requestsFor("/feed/index.json").size(), 1);
    }

    void killedWhileRefreshing_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("revision");
        // Killed after staged or published, a restart still finds revision 1; killed after pointer
        // switched or trust written, it finds revision 2.
        QTest::newRow("staged") << "staged" << 1;
        QTest::newRow("published") << "published" << 1;
        QTest::newRow("pointer switched") << "pointer switched" << 2;
        QTest::newRow("trust written") << "trust written" << 2;
    }

    void killedWhileRefreshing()
    {
        QFETCH(QString, step);
        QFETCH(int, revision);
        serve(offeredFeed(1));
        refreshed();
        // This process drops its ReleaseFeed so only the child refreshes, and revision 2 is then
        // served to the child.
        m_feed.reset();
        serve(offeredFeed(2));

        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {"--child", "refresh-until", step, m_keys.filePath("keys.json")});
        QVERIFY(child.waitForReadyRead(30000));
        // After this line the child sleeps inside the hook, so killing it leaves the refresh
        // stopped right after step.
        QCOMPARE(child.readLine().trimmed(), "reached " + step.toUtf8());
        child.kill();
        QVERIFY(child.waitForFinished(10000));

        // The next start loads one whole feed, the old or the new.
        const ReleaseFeed restarted(feedtest::testSettings(m_publisher));
        QVERIFY2(restarted.error().isEmpty(), qPrintable(restarted.error()));
        QCOMPARE(restarted.feedDocument(), offeredFeed(revision));
        QVERIFY(restarted.catalogCached());

        // The next refresh completes and cleans up after the killed one.
        ReleaseFeed &feed = refreshed();
        QVERIFY2(feed.error().isEmpty(), qPrintable(feed.error()));
        QCOMPARE(feed.feedDocument(), offeredFeed(2));
        QCOMPARE(trustRevision(), 2);
        QVERIFY(leftovers(cacheFolder()).isEmpty());
    }
};

int main(int argc, char **argv)
{
    // Child tasks are dispatched before any test setup, so a child never runs the test slots.
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return runChildTask(argc, argv);
    // The QTRY waits and signal connections run on this QCoreApplication's event loop.
    QCoreApplication application(argc, argv);
    tst_FeedRefresh test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_feedrefresh.moc"
