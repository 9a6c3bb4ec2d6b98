// The application updater over a scripted framework: its start-up states, a check and a download
// from a signed local folder, from another HTTPS source and from a GitHub repository (loopback
// servers imitating both), and how it follows a new source and a cancel.
#include "storage/frontenddocumentstore.h"
#include "apptrusthistory.h"
#include "appupdater.h"
#include "updatesourcerules.h"

#include "appupdatertestkit.h"
#include "trustedloopback.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

using namespace orvanel;
using testkit::HttpResponse;
using updatetest::fileNameFor;
using updatetest::finishRun;
using updatetest::fullAsset;
using updatetest::packageBytes;

namespace {

// Opens a new FrontendDocumentStore on each call and returns the document stored under key. The
// tests use it to read what the updater wrote, such as the "updates/app" record and the trust
// history.
QJsonObject document(const QString &key)
{
    return FrontendDocumentStore().read(key);
}

QString latestTrusted()
{
    // Walks from "channels" to the test channel and then to "latestVersion". If any step is
    // missing, the result is an undefined QJsonValue, and toString() turns that into an empty
    // QString. That is why check_data expects "" in the rows where no index was accepted.
    return document(kAppTrustHistoryDocument)["channels"][updatetest::channel()]["latestVersion"].toString();
}

// Each state the updater announced through changed(), in order.
struct Timeline
{
    // Uses context as the connection's context object, so the lambda stops being called once the
    // Timeline is destroyed. Every emission appends a phase. A progress entry is added only when
    // progress differs from the value seen at the previous emission, so repeated emissions at one
    // value give one entry.
    explicit Timeline(AppUpdater &updater)
    {
        QObject::connect(&updater, &AppUpdater::changed, &context, [this, &updater] {
            phases << updater.phase();
            // The doubles are compared exactly. Because lastProgress starts at 0, emissions that
            // keep progress at 0 record nothing. This is what lets download() require every
            // recorded value to be above 0.
            if (updater.progress() != lastProgress)
                progress << Progress{updater.progress(), updater.busy(), updater.progressKnown()};
            // Updated on every emission, not only on a change, so the next comparison is always
            // against the latest announced value.
            lastProgress = updater.progress();
        });
    }

    // A snapshot taken at the moment progress changed: the new value, together with busy() and
    // progressKnown() as they stood then.
    struct Progress
    {
        double value;
        bool busy;
        bool known;
    };
    QObject context; // ends the connection with the timeline
    // Starts at 0 to match an updater that has not reported progress, so a first emission at 0 is
    // not recorded.
    double lastProgress = 0;
    QStringList phases;
    QList<Progress> progress;
};

} // namespace

// Runs one fresh UpdaterWorld per test function: init builds it and cleanup drops it. The signing
// keys and the loopback HTTPS server are made once in initTestCase and shared by every test.
// Routes added to the server by one test therefore stay for later ones.
class tst_AppUpdater : public QObject
{
    Q_OBJECT

    QTemporaryDir m_keys;
    // Generates its keys into m_keys once. It signs the release indexes served over HTTPS, and its
    // keys are handed to the hand-built setup in busyUpdater.
    updatetest::Publisher m_publisher;
    // A loopback TLS server that serves both the plain HTTPS source and the imitation GitHub API
    // and downloads.
    TrustedLoopback m_https;
    // Recreated by init and reset by cleanup. m_sandbox and m_script point into it, so they are
    // valid only between those two calls.
    std::unique_ptr<updatetest::UpdaterWorld> m_world;
    updatetest::UpdaterSandbox *m_sandbox = nullptr;
    testkit::FakeUpdaterScript *m_script = nullptr;
    // A copy of the world's package, taken in init. Tests compare downloaded files against it and
    // use its size to build same-length corrupt packages.
    QByteArray m_package;
    QJsonObject m_entry; // the signed entry of 2.0.0
    QByteArray m_index;

    // Each call builds a new updater over the same sandbox and store. Calling it twice in a test,
    // as pendingAtStartup does, stands in for a second start that reads what the first left
    // behind.
    std::unique_ptr<AppUpdater> makeUpdater() const { return m_world->makeUpdater(); }

    static void checkAndDownload(AppUpdater &updater) { updatetest::checkAndDownload(updater); }

    // An HTTPS source (not GitHub) on the loopback server, serving the release of m_entry.
    QString serveHttpsSource(const HttpResponse &package)
    {
        // Serves the index at "<base>/app/<indexName>" and its signature at "signatures/<sha256
        // hex of the index>.json". This is the same signature naming the local folder uses, which
        // download() relies on when it compares signature files.
        m_https.server().route("/app/" + updatetest::indexName().toUtf8(), HttpResponse::ok(m_index));
        m_https.server().route("/app/signatures/" + testkit::sha256Hex(m_index) + ".json",
                               HttpResponse::ok(m_publisher.sign(m_index)));
        // The package response comes from the caller, so a test can pass a stalling response here
        // instead of an ordinary one.
        m_https.server().route("/app/" + fileNameFor("2.0.0").toUtf8(), package);
        // Returns the base address ".../app" with no trailing slash. The updater adds the file
        // names to it.
        return m_https.url("/app");
    }

    // The authenticated cache folder. download() expects index.json and signature.json there after
    // a successful download, and downloadFailures expects it absent after a failure.
    QString authFolder() const { return m_world->authFolder(); }

private slots:
    void initTestCase()
    {
        // Key generation and the server start run once. A failure here aborts every test function
        // in the class.
        QVERIFY(m_publisher.generate(m_keys.path()));
        QVERIFY2(m_https.start(), "openssl could not make a certificate");
    }

    void init()
    {
        // A fresh world for every test function, so files, documents and script settings from one
        // test do not leak into the next.
        m_world = std::make_unique<updatetest::UpdaterWorld>(m_publisher);
        QVERIFY(m_world->isValid());
        // These are cached pointers and copies taken from the new world. They must be refreshed
        // here because cleanup destroyed the previous world.
        m_sandbox = &m_world->sandbox;
        m_script = m_world->script.get();
        m_package = m_world->package;
        m_entry = m_world->entry;
        m_index = m_world->index;
    }

    void cleanup()
    {
        // Clears the GitHub host override with an empty host and URL, so the override set by the
        // GitHub tests does not reach later tests.
        setGitHubHostsForTesting(QString(), QUrl());
        m_world.reset();
    }

    // Only the first row is available: it needs an installation, a source, framework version 1.0.0
    // and a manager the framework agrees to create. The two rows without a source report "not
    // configured" whether or not the program is installed. A missing source therefore outranks a
    // missing package. The empty phase means nothing was announced.
    void startupStates_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("withSource");
        QTest::addColumn<QString>("frameworkVersion");
        QTest::addColumn<QString>("createError");
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("phase");
        const QString packagedOnly = "Self-update is available in packaged releases";
        const QString notConfigured = "Update source is not configured";
        QTest::newRow("packaged, with a source") << true << true << "1.0.0" << "" << true << "";
        QTest::newRow("packaged, without a source") << true << false << "1.0.0" << "" << false << notConfigured;
        QTest::newRow("unpackaged, with a source") << false << true << "1.0.0" << "" << false << packagedOnly;
        QTest::newRow("unpackaged, without a source") << false << false << "1.0.0" << "" << false << notConfigured;
        QTest::newRow("versions differ") << true << true << "1.0.1" << "" << false << packagedOnly;
        QTest::newRow("framework refuses a manager") << true << true << "1.0.0" << "No manager" << false << packagedOnly;
    }

    void startupStates()
    {
        QFETCH(bool, installed);
        QFETCH(bool, withSource);
        QFETCH(QString, frameworkVersion);
        QFETCH(QString, createError);
        QFETCH(bool, available);
        QFETCH(QString, phase);
        // Deleting the installation folder is what makes the program count as unpackaged.
        if (!installed)
            QVERIFY(QDir(m_sandbox->installation()).removeRecursively());
        if (!withSource) {
            // The backup preference has no built-in address for application updates.
            qunsetenv("ORVANEL_APP_UPDATE_SOURCE");
            QVERIFY(FrontendDocumentStore().update("updates/preferences", [](QJsonObject &d) { d["source"] = "backup"; }));
        }
        // Both fields are set before makeUpdater, because the framework version and the manager
        // are consulted while the updater is constructed.
        m_script->currentVersion = frameworkVersion;
        m_script->createError = createError;
        // A placeholder index in the default cache folder lets the test tell which folder the
        // framework's source reads. With a source it returns m_index; without one it returns this
        // text.
        const QString defaultSource = m_sandbox->cacheRoot() + "/releases/app";
        QVERIFY(testkit::writeFile(defaultSource + "/" + updatetest::indexName(), "the default folder's list"));

        const auto updater = makeUpdater();
        // Gives any work queued during construction a turn before the states are read.
        QCoreApplication::processEvents();
        QCOMPARE(updater->available(), available);
        QCOMPARE(updater->phase(), phase);
        QCOMPARE(updater->error(), QString());
        QCOMPARE(updater->source(), withSource ? m_sandbox->releases.path() : QString());
        QCOMPARE(updater->busy(), false);
        // The expected build is the first 12 hex digits of the SHA-256 of "program 1.0.0". It is
        // empty when the installation was removed.
        QCOMPARE(updater->installedBuild(),
                 installed ? QString::fromLatin1(testkit::sha256Hex("program 1.0.0").left(12)) : QString());
        // A local folder is never checked without being asked.
        QCOMPARE(m_script->releaseFeedRequests, QStringList());
        // A manager is created exactly once, and only when the program is installed and the
        // framework did not refuse. The locator, options and source it received are then checked.
        if (installed && createError.isEmpty()) {
            QCOMPARE(m_script->managersCreated, 1);
            QCOMPARE(m_script->lastLocator->currentDirectory, m_sandbox->installation() + "/current");
            QCOMPARE(m_script->lastLocator->packagesDirectory, m_sandbox->packagesDirectory());
            QVERIFY(QFileInfo(m_sandbox->packagesDirectory()).isDir());
            QCOMPARE(m_script->lastOptions.explicitChannel, updatetest::channel());
            QCOMPARE(m_script->lastOptions.allowVersionDowngrade, false);
            // The options disable downgrades and set 0 deltas before fallback.
            QCOMPARE(m_script->lastOptions.maximumDeltasBeforeFallback, 0);
            // Reading the feed through the source handed to the framework shows which folder the
            // manager was given.
            const QByteArray list = m_script->lastSource->releaseFeed(updatetest::indexName()).value();
            QCOMPARE(list, withSource ? m_index : QByteArray("the default folder's list"));
        }
        // Unavailable, it ignores everything but a new source.
        updater->check();
        updater->download();
        updater->apply();
        // Of the three calls, only the available row gets to start something, so busy equals
        // available. finishRun is then called in every row.
        QCOMPARE(updater->busy(), available);
        finishRun(*updater);
    }

    // Only an address beginning with "https://" is checked right after start-up.
    void automaticCheck_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<bool>("checks");
        QTest::newRow("https") << "https" << true;
        QTest::newRow("HTTPS") << "HTTPS" << false;
    }

    void automaticCheck()
    {
        QFETCH(QString, scheme);
        QFETCH(bool, checks);
        QString source = serveHttpsSource(HttpResponse::ok(m_package));
        source.replace(0, 5, scheme);
        // Set before makeUpdater, since the source is read when the updater is built.
        qputenv("ORVANEL_APP_UPDATE_SOURCE", source.toUtf8());
        const auto updater = makeUpdater();
        // Right after construction nothing runs yet. The automatic check starts later from the
        // event loop, which is why the positive row waits with QTRY_VERIFY.
        QCOMPARE(updater->busy(), false);
        QCOMPARE(updater->available(), true);
        if (!checks) {
            // 100 ms gives a deferred check time to start. An empty phase and no feed request
            // afterwards show that none did.
            QTest::qWait(100);
            QCOMPARE(updater->phase(), QString());
            QCOMPARE(m_script->releaseFeedRequests, QStringList());
            return;
        }
        QTRY_VERIFY(updater->busy());
        finishRun(*updater);
        QCOMPARE(updater->error(), QString());
        QCOMPARE(updater->phase(), QStringLiteral("Update available"));
    }

    void check_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QString>("error");
        // "2.0.0" is expected when this run's index was accepted. "3.0.0" appears in the
        // rolled-back row, where the test records a 3.0.0 index itself and the older 2.0.0 one is
        // refused. "" means nothing was recorded.
        QTest::addColumn<QString>("trusted"); // the channel's latest version in the trust history
        const QString failed = "Update failed";
        QTest::newRow("update available") << "" << "Update available" << "" << "2.0.0";
        QTest::newRow("digest in upper case") << "upper-case digest" << "Update available" << "" << "2.0.0";
        QTest::newRow("up to date") << "no update" << "Up to date" << "" << "2.0.0";
        QTest::newRow("rolled back, nothing newer") << "rolled back" << failed
                                                    << "Application source has an older release index" << "3.0.0";
        QTest::newRow("downgrade") << "downgrade" << failed << "Application update would downgrade or replace the same version"
                                   << "";
        QTest::newRow("candidate differs in size") << "other size" << failed
                                                   << "Update candidate differs from the signed release index" << "";
        QTest::newRow("candidate not in the index") << "other version" << failed
                                                    << "Selected application version is absent from the signed index" << "";
        QTest::newRow("candidate incomplete") << "no SHA1" << failed << "Required property SHA1 was null" << "";
        QTest::newRow("framework fails") << "framework fails" << failed << "Scripted failure" << "";
        QTest::newRow("index signed by the feed key") << "feed key" << failed
                                                      << "Publisher key is not authorized for application releases" << "";
        QTest::newRow("index missing") << "no index" << failed << "Cannot read local release data" << "";
    }

    // A check over the signed local folder: the index is verified before the framework looks, the
    // candidate is held against it, and the trust history records what was accepted.
    void check()
    {
        QFETCH(QString, change);
        QFETCH(QString, phase);
        QFETCH(QString, error);
        QFETCH(QString, trusted);
        // Starts from the framework's view of the signed 2.0.0 entry. Each row alters at most one
        // field so that only that difference can cause the refusal.
        platform::UpdaterAsset target = updatetest::frameworkAssetOf(m_entry);
        // The upper-case row must still pass, so the digest comparison does not depend on letter
        // case.
        if (change == u"upper-case digest")
            target.sha256 = target.sha256.toUpper();
        else if (change == u"other size")
            target.size += 1;
        else if (change == u"other version")
            target.version = "2.0.1";
        else if (change == u"no SHA1")
            target.sha1 = QString();
        m_script->target = target;
        if (change == u"no update")
            m_script->checkResult = platform::UpdateCheck::NoUpdate;
        if (change == u"framework fails")
            m_script->checkResult = platform::UpdateCheck::Failure;
        if (change == u"downgrade")
            m_script->isDowngrade = true;
        // Republishes the local folder with the index signed under the "test-feed" key, which is
        // refused for application releases.
        if (change == u"feed key")
            m_sandbox->releases.publish({m_entry}, "test-feed");
        if (change == u"no index")
            QVERIFY(QFile::remove(m_sandbox->releases.filePath(updatetest::indexName())));
        // The framework answers NoUpdate here, yet the expected result is a failure. The trust
        // history, already at 3.0.0, makes the local 2.0.0 index older, and that refusal is what
        // gets reported.
        if (change == u"rolled back") {
            m_script->checkResult = platform::UpdateCheck::NoUpdate;
            trustHistory(updatetest::indexOf({fullAsset("3.0.0")}), updatetest::channel());
        }

        const auto updater = makeUpdater();
        // Created after makeUpdater, so it sees only the emissions caused by check().
        Timeline timeline(*updater);
        updater->check();
        // The check reports busy, cancellable and unknown progress synchronously, before any event
        // is processed.
        QCOMPARE(updater->busy(), true);
        QCOMPARE(updater->canCancel(), true);
        QCOMPARE(updater->progressKnown(), false);
        finishRun(*updater);
        QCOMPARE(timeline.phases.first(), QStringLiteral("Checking for updates"));
        QCOMPARE(updater->phase(), phase);
        QCOMPARE(updater->error(), error);
        // Version and notes are filled only for a found update. Up to date and every failure leave
        // them empty.
        const bool found = phase == u"Update available";
        QCOMPARE(updater->version(), found ? QStringLiteral("2.0.0") : QString());
        QCOMPARE(updater->notes(), found ? QStringLiteral("Notes of 2.0.0") : QString());
        QCOMPARE(updater->downloaded(), false);
        QCOMPARE(latestTrusted(), trusted);
        // A refused index ends the check before the framework is asked.
        const bool indexRefused = change == u"feed key" || change == u"no index";
        // The framework asks for the index exactly once, unless the index was already refused. In
        // the "feed key" and "no index" rows it is never asked.
        QCOMPARE(m_script->releaseFeedRequests, indexRefused ? QStringList() : QStringList{updatetest::indexName()});
    }

    // Download goes through verification to a package waiting for the restart: the signed index
    // in the authenticated cache first, then the pending record.
    void download()
    {
        // The download needs a completed check first, so the offer exists before the timeline
        // starts recording.
        const auto updater = makeUpdater();
        updater->check();
        finishRun(*updater);
        Timeline timeline(*updater);
        updater->download();
        // Progress becomes known as soon as download() returns, before any event is processed.
        QCOMPARE(updater->progressKnown(), true);
        finishRun(*updater);

        QCOMPARE(timeline.phases.first(), QStringLiteral("Downloading update"));
        QVERIFY(timeline.phases.contains("Verifying update"));
        QCOMPARE(timeline.phases.last(), QStringLiteral("Ready to restart"));
        // Verification comes right after the last download phase, with nothing announced in
        // between.
        QCOMPARE(timeline.phases.indexOf("Verifying update"), timeline.phases.lastIndexOf("Downloading update") + 1);
        // Progress moves forward, and only while a download with a known size runs.
        QVERIFY(!timeline.progress.isEmpty());
        for (qsizetype i = 0; i < timeline.progress.size(); ++i) {
            const Timeline::Progress &step = timeline.progress.at(i);
            // Every recorded value is in (0, 1], every one is taken while busy with a known size,
            // and each is strictly greater than the one before.
            QVERIFY(step.value > 0 && step.value <= 1);
            QVERIFY(step.busy && step.known);
            QVERIFY(i == 0 || step.value > timeline.progress.at(i - 1).value);
        }
        QCOMPARE(updater->downloaded(), true);
        QCOMPARE(updater->version(), QStringLiteral("2.0.0"));
        QCOMPARE(updater->notes(), QStringLiteral("Notes of 2.0.0"));
        // After the run ends, progress is unknown again and the updater is idle.
        QCOMPARE(updater->progressKnown(), false);
        QCOMPARE(updater->busy(), false);
        // The verified package lands in the framework's packages folder under the 2.0.0 file name,
        // byte for byte.
        QCOMPARE(testkit::readFile(m_sandbox->packagesDirectory() + "/" + fileNameFor("2.0.0")), m_package);
        // The cache holds copies of exactly the index and signature that were verified, so a later
        // start can verify them again.
        QCOMPARE(testkit::readFile(authFolder() + "/index.json"), m_index);
        QCOMPARE(testkit::readFile(authFolder() + "/signature.json"),
                 testkit::readFile(m_sandbox->releases.filePath("signatures/" + testkit::sha256Hex(m_index) + ".json")));
        const QJsonObject record = document("updates/app");
        QCOMPARE(record["pendingScope"].toString(), QStringLiteral("github/stable"));
        QCOMPARE(record["pendingSource"].toString(), m_sandbox->releases.path());
        QCOMPARE(record["pendingVersion"].toString(), QStringLiteral("2.0.0"));
        // The hash is stored as lower-case hex. pendingAtStartup's "upper" row shows that an
        // upper-case value is refused at the next start.
        QCOMPARE(record["pendingIndexHash"].toString(), QString::fromLatin1(testkit::sha256Hex(m_index)));
        // Downloaded: neither a check nor another download starts.
        updater->check();
        updater->download();
        QCOMPARE(updater->busy(), false);
    }

    void downloadFailures_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("error");
        // Each row breaks a different stage: the package bytes, the framework's download, the
        // trust history, or the cache folder.
        QTest::newRow("package differs from the index") << "package" << "Release artifact checksum mismatch";
        QTest::newRow("framework fails after the source") << "framework" << "Scripted failure";
        QTest::newRow("history moved past the index") << "history" << "Application source has an older release index";
        QTest::newRow("cache cannot be written") << "cache" << "Cannot create application update cache";
    }

    // A failed download keeps the offer and records nothing; not even a verified package counts as
    // downloaded when its cache entry cannot be written.
    void downloadFailures()
    {
        QFETCH(QString, change);
        QFETCH(QString, error);
        const auto updater = makeUpdater();
        updater->check();
        finishRun(*updater);
        if (change == u"package")
            QVERIFY(testkit::writeFile(m_sandbox->releases.filePath(fileNameFor("2.0.0")), packageBytes("x", m_package.size())));
        if (change == u"framework")
            m_script->downloadSucceeds = false;
        if (change == u"history")
            trustHistory(updatetest::indexOf({fullAsset("3.0.0")}), updatetest::channel());
        if (change == u"cache")
            QVERIFY(testkit::writeFile(m_sandbox->cacheRoot() + "/app-auth", "a file where the folder belongs"));
        updater->download();
        finishRun(*updater);
        QCOMPARE(updater->phase(), QStringLiteral("Update failed"));
        QCOMPARE(updater->error(), error);
        QCOMPARE(updater->downloaded(), false);
        QCOMPARE(updater->version(), QStringLiteral("2.0.0"));
        QCOMPARE(updater->notes(), QStringLiteral("Notes of 2.0.0"));
        QVERIFY(!document("updates/app").contains("pendingScope"));
        // Skipped for the cache row, where the test itself placed a file in the cache's way.
        if (change != u"cache")
            QVERIFY(!QFileInfo::exists(authFolder()));
        // The offer stands: the download can be tried again.
        m_script->downloadSucceeds = true;
        if (change == u"package")
            QVERIFY(testkit::writeFile(m_sandbox->releases.filePath(fileNameFor("2.0.0")), m_package));
        if (change == u"cache")
            QVERIFY(QFile::remove(m_sandbox->cacheRoot() + "/app-auth"));
        if (change == u"history")
            return;
        updater->download();
        finishRun(*updater);
        QCOMPARE(updater->phase(), QStringLiteral("Ready to restart"));
    }

    void pendingAtStartup_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QString>("error");
        QTest::newRow("verified") << "" << "Ready to restart" << "";
        // Two kinds of outcome: a record that names this scope, source and version but whose files
        // no longer verify gives "Update failed". A record for anything else, or nothing pending
        // in the framework, is ignored with no phase and no error.
        QTest::newRow("package replaced") << "package" << "Update failed" << "Downloaded application package checksum mismatch";
        QTest::newRow("package truncated") << "truncated" << "Update failed" << "Downloaded application package is missing or changed";
        QTest::newRow("cached index edited") << "index" << "Update failed" << "Application update cache changed";
        QTest::newRow("digest in upper case") << "upper" << "Update failed" << "Invalid application update cache identity";
        QTest::newRow("record of another scope") << "scope" << "" << "";
        QTest::newRow("record of another source") << "source" << "" << "";
        QTest::newRow("record of another version") << "version" << "" << "";
        QTest::newRow("framework has nothing pending") << "nothing" << "" << "";
    }

    // A package the framework holds from an earlier run is offered for the restart only when the
    // record names it for this scope and source and everything verifies again.
    void pendingAtStartup()
    {
        QFETCH(QString, change);
        QFETCH(QString, phase);
        QFETCH(QString, error);
        // The first updater checks, downloads and is destroyed. The updater built below then
        // starts over the state it left.
        checkAndDownload(*makeUpdater());
        // After the first run the framework holds the 2.0.0 asset as pending, which is what the
        // second start finds.
        QCOMPARE(m_script->pendingAsset, std::optional(updatetest::frameworkAssetOf(m_entry)));
        const QString package = m_sandbox->packagesDirectory() + "/" + fileNameFor("2.0.0");
        // QVERIFY inside the lambda returns only from the lambda, but a failed store update is
        // still recorded as a test failure.
        const auto editRecord = [](const char *member, const QJsonValue &value) {
            QVERIFY(FrontendDocumentStore().update("updates/app", [&](QJsonObject &d) { d[member] = value; }));
        };
        if (change == u"package")
            QVERIFY(testkit::writeFile(package, packageBytes("x", m_package.size())));
        if (change == u"truncated")
            QVERIFY(QFile::resize(package, m_package.size() - 1));
        if (change == u"index")
            QVERIFY(testkit::writeFile(authFolder() + "/index.json", m_index + " "));
        if (change == u"upper")
            editRecord("pendingIndexHash", QString::fromLatin1(testkit::sha256Hex(m_index)).toUpper());
        if (change == u"scope")
            editRecord("pendingScope", "backup/stable");
        if (change == u"source")
            editRecord("pendingSource", m_sandbox->path("elsewhere"));
        if (change == u"version")
            editRecord("pendingVersion", "2.0.1");
        if (change == u"nothing")
            m_script->pendingAsset.reset();

        const auto updater = makeUpdater();
        QCOMPARE(updater->phase(), phase);
        QCOMPARE(updater->error(), error);
        QCOMPARE(updater->downloaded(), phase == u"Ready to restart");
        QCOMPARE(updater->version(), phase == u"Ready to restart" ? QStringLiteral("2.0.0") : QString());
        QCOMPARE(updater->notes(), phase == u"Ready to restart" ? QStringLiteral("Notes of 2.0.0") : QString());
        // Every row leaves the updater available, including the failing ones, so a new check can
        // still be started.
        QCOMPARE(updater->available(), true);
    }

    // The release of a GitHub repository: the framework's check reads the latest release, and only
    // then is the signed index of the version it announced fetched and held against it.
    void gitHubRepository()
    {
        // Points the GitHub API and download hosts at the loopback server for this test. cleanup
        // clears the override.
        QVERIFY(setGitHubHostsForTesting("127.0.0.1", QUrl(m_https.url(QString()))));
        testkit::LoopbackHttpServer &server = m_https.server();
        const QByteArray release = "/owner/repository/releases/download/v2.0.0/";
        // A latest release that is neither a draft nor a prerelease, tagged v2.0.0, listing the
        // index as an asset with a loopback download address.
        const QJsonObject latest{
            {"draft", false}, {"prerelease", false}, {"tag_name", "v2.0.0"},
            {"assets", QJsonArray{QJsonObject{{"name", updatetest::indexName()},
                                              {"browser_download_url", m_https.url(release + updatetest::indexName())}}}}};
        server.route("/repos/owner/repository/releases/latest", HttpResponse::ok(testkit::compact(latest)));
        server.route(release + updatetest::indexName().toUtf8(), HttpResponse::ok(m_index));
        // On GitHub the signature asset is named "sig-<sha256 hex>.json" next to the index, unlike
        // the "signatures/" folder of other sources.
        server.route(release + "sig-" + testkit::sha256Hex(m_index) + ".json", HttpResponse::ok(m_publisher.sign(m_index)));
        // Half the package, a pause, the other half. The pause is long enough for a client on a
        // busy machine to read the whole first half before the second arrives, so that one of its
        // reads ends at the half.
        HttpResponse package = HttpResponse::ok(m_package);
        package.chunkBytes = int(m_package.size() / 2 + m_package.size() % 2);
        package.chunkDelayMs = 1000;
        server.route(release + fileNameFor("2.0.0").toUtf8(), package);
        // Earlier tests' requests stay on the shared server's log, so only the requests after this
        // mark are compared.
        const qsizetype before = server.requests().size();
        qputenv("ORVANEL_APP_UPDATE_SOURCE", m_https.url("/owner/repository").toUtf8());

        const auto updater = makeUpdater();
        updater->check();
        finishRun(*updater);
        QCOMPARE(updater->error(), QString());
        QCOMPARE(updater->phase(), QStringLiteral("Update available"));
        QStringList paths;
        for (const testkit::HttpRequest &request : server.requests().mid(before))
            paths << QString::fromUtf8(request.target);
        const QString index = QString::fromUtf8(release) + updatetest::indexName();
        const QString signature = QString::fromUtf8(release + "sig-" + testkit::sha256Hex(m_index) + ".json");
        // The check makes one API query, fetches the index twice and then its signature, and asks
        // for no package.
        QCOMPARE(paths, QStringList({"/repos/owner/repository/releases/latest", index, index, signature}));

        Timeline timeline(*updater);
        updater->download();
        finishRun(*updater);
        QCOMPARE(updater->error(), QString());
        QCOMPARE(updater->phase(), QStringLiteral("Ready to restart"));
        // The framework reports 50 percent at the pause, and the timeline shows it as 0.5. The
        // percentage is scaled by 1/100.
        QVERIFY2(m_script->progress.contains(50), qPrintable(QString::number(m_script->progress.size())));
        QVERIFY(std::any_of(timeline.progress.cbegin(), timeline.progress.cend(),
                            [](const Timeline::Progress &step) { return step.value == 0.5; }));
    }

    // The GitHub answer fails inside the framework's call: the framework sees no release, the
    // check fails with the source's own message.
    void gitHubFailureWins()
    {
        QVERIFY(setGitHubHostsForTesting("127.0.0.1", QUrl(m_https.url(QString()))));
        // A draft answer is not a published stable release, so the source refuses it.
        m_https.server().route("/repos/owner/broken/releases/latest", HttpResponse::ok("{\"draft\": true}"));
        qputenv("ORVANEL_APP_UPDATE_SOURCE", m_https.url("/owner/broken").toUtf8());
        // The framework also fails. The expected error is the source's own GitHub message rather
        // than "Scripted failure".
        m_script->checkResult = platform::UpdateCheck::Failure;
        const auto updater = makeUpdater();
        updater->check();
        finishRun(*updater);
        QCOMPARE(updater->phase(), QStringLiteral("Update failed"));
        QCOMPARE(updater->error(), QStringLiteral("GitHub Latest must be a published stable application release"));
    }

    // A cancel during the framework's download ends the run with "Cancelled" and writes nothing; a
    // second cancel before the end does nothing.
    void cancelDuringDownload()
    {
        HttpResponse stalled = HttpResponse::ok(m_package);
        // The server sends half the package and then stops sending, so the download can only end
        // by cancel.
        stalled.stallAfter = m_package.size() / 2;
        qputenv("ORVANEL_APP_UPDATE_SOURCE", serveHttpsSource(stalled).toUtf8());
        const auto updater = makeUpdater();
        // An HTTPS source is checked automatically after start-up, so the test waits for the offer
        // instead of calling check().
        QTRY_COMPARE_WITH_TIMEOUT(updater->phase(), QStringLiteral("Update available"), updatetest::kRunTimeoutMs);
        updater->download();
        // Half the package has arrived; the rest never comes.
        QTRY_VERIFY_WITH_TIMEOUT(updater->progress() >= 0.49, updatetest::kRunTimeoutMs);
        Timeline timeline(*updater);
        updater->cancel();
        // The first cancel disables further cancels at once. The second call then adds no phase,
        // which the exact two-phase timeline confirms.
        QCOMPARE(updater->canCancel(), false);
        QCOMPARE(updater->phase(), QStringLiteral("Cancelling"));
        updater->cancel();
        finishRun(*updater);
        QCOMPARE(timeline.phases, QStringList({"Cancelling", "Cancelled"}));
        QCOMPARE(updater->error(), QString());
        // Progress returns to 0 while the version stays 2.0.0: the offer survives the cancel.
        QCOMPARE(updater->progress(), 0.0);
        QCOMPARE(updater->downloaded(), false);
        QCOMPARE(updater->version(), QStringLiteral("2.0.0"));
        QVERIFY(!document("updates/app").contains("pendingScope"));
        QVERIFY(!QFileInfo::exists(m_sandbox->cacheRoot() + "/app-auth"));
        QVERIFY(!QFileInfo::exists(m_sandbox->packagesDirectory() + "/" + fileNameFor("2.0.0")));
    }

    // While a check runs, a new source is not taken and nothing is emitted; destroying the updater
    // stops the worker and drops its result.
    void busyUpdater()
    {
        HttpResponse stalled = HttpResponse::ok(m_index);
        // With stallAfter 0 the index route sends nothing, so the automatic check stays busy until
        // it is stopped.
        stalled.stallAfter = 0;
        m_https.server().route("/stalled/" + updatetest::indexName().toUtf8(), stalled);
        qputenv("ORVANEL_APP_UPDATE_SOURCE", m_https.url("/stalled").toUtf8());
        // Without the stop, the stalled query would hold the destructor for ten minutes.
        AppUpdaterSetup setup = m_sandbox->setup(testkit::fakeUpdaterFramework(m_world->script), m_publisher.keys());
        // 600000 ms is the idle timeout. The 120000 ms bound below fails if destruction waits for
        // it.
        setup.transport.idleTimeoutMs = 600000;
        auto updater = std::make_unique<AppUpdater>(setup);
        // The automatic check of the HTTPS source is what makes the updater busy here.
        QTRY_VERIFY(updater->busy());
        QSignalSpy changed(updater.get(), &AppUpdater::changed);
        // Both calls come during the run. No emission, the unchanged source and no stored
        // "sources" show that both were ignored.
        updater->setSource(QUrl::fromLocalFile(m_sandbox->releases.path()));
        updater->reloadPreferences();
        QCOMPARE(changed.count(), 0);
        QCOMPARE(updater->source(), m_https.url("/stalled"));
        QVERIFY(!document("updates/app").contains("sources"));
        QElapsedTimer clock;
        clock.start();
        updater.reset();
        QVERIFY(clock.elapsed() < 120000);
        // Delivers any events still queued after destruction, so a late result from the stopped
        // worker would surface in this test.
        QCoreApplication::processEvents();
    }

    void setSource_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("error");
        // A local path is stored as given, spaces included. HTTPS addresses keep a trailing slash,
        // and a space is percent-encoded, for example "a b" becomes "a%20b". Plain HTTP, a query,
        // and a GitHub address that is not owner/repository are refused.
        QTest::newRow("local folder") << QUrl::fromLocalFile("/srv/orvanel updates") << "/srv/orvanel updates" << "";
        QTest::newRow("https, no automatic check") << QUrl("https://updates.example/orvanel/") << "https://updates.example/orvanel/"
                                                   << "";
        QTest::newRow("https, encoded") << QUrl("https://updates.example/a b") << "https://updates.example/a%20b" << "";
        QTest::newRow("plain http") << QUrl("http://updates.example/") << "" << "Application updates require HTTPS";
        QTest::newRow("with a query") << QUrl("https://updates.example/?x=1") << "" << "Invalid application update source";
        QTest::newRow("GitHub, not a repository") << QUrl("https://github.com/orvanel") << ""
                                                  << "GitHub update source must be an owner/repository URL";
    }

    // A new source is stored for the scope and resets everything of the old one; a refused one
    // changes nothing but the error.
    void setSource()
    {
        QFETCH(QUrl, url);
        QFETCH(QString, source);
        QFETCH(QString, error);
        // Only the stored source counts from here.
        qunsetenv("ORVANEL_APP_UPDATE_SOURCE");
        // The backup entry "kept" must survive every row, accepted or refused, since only the
        // active scope's entry may change.
        QVERIFY(FrontendDocumentStore().update("updates/app", [this](QJsonObject &d) {
            d["sources"] = QJsonObject{{"github/stable", m_sandbox->releases.path()}, {"backup/stable", "kept"}};
        }));
        const auto updater = makeUpdater();
        // Completes a download first, so a refused source can be seen to keep the ready state.
        checkAndDownload(*updater);
        QSignalSpy changed(updater.get(), &AppUpdater::changed);
        updater->setSource(url);
        // Exactly one emission, whether the source is accepted or refused.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(updater->error(), error);
        const QJsonObject sources = document("updates/app")["sources"].toObject();
        QCOMPARE(sources["backup/stable"].toString(), QStringLiteral("kept"));
        // A refused source leaves the source, the download and the stored entry as they were; only
        // the error changes.
        if (!error.isEmpty()) {
            QCOMPARE(updater->source(), m_sandbox->releases.path());
            QCOMPARE(updater->downloaded(), true);
            QCOMPARE(updater->phase(), QStringLiteral("Ready to restart"));
            QCOMPARE(sources["github/stable"].toString(), m_sandbox->releases.path());
            return;
        }
        QCOMPARE(updater->source(), source);
        QCOMPARE(sources["github/stable"].toString(), source);
        QCOMPARE(updater->phase(), QStringLiteral("Update source changed"));
        QCOMPARE(updater->available(), true);
        QCOMPARE(updater->downloaded(), false);
        QCOMPARE(updater->version(), QString());
        QCOMPARE(updater->notes(), QString());
        QCOMPARE(updater->progress(), 0.0);
        // The record stays, naming the old source; no apply is offered and no check starts.
        QCOMPARE(document("updates/app")["pendingSource"].toString(), m_sandbox->releases.path());
        // The 50 ms wait gives a wrongly started run time to show as busy.
        updater->apply();
        QTest::qWait(50);
        QCOMPARE(updater->busy(), false);
        QCOMPARE(updater->phase(), QStringLiteral("Update source changed"));
    }

    void setSourceStoreFailure()
    {
        const auto updater = makeUpdater();
        // The database's place is taken by a folder: the store cannot open it.
        QVERIFY(QDir().mkpath(m_sandbox->path("config/orvanel.db/x")));
        updater->setSource(QUrl::fromLocalFile(m_sandbox->path("other")));
        // The store failure only sets an error: the source stays and no phase is announced.
        QVERIFY(!updater->error().isEmpty());
        QCOMPARE(updater->source(), m_sandbox->releases.path());
        QCOMPARE(updater->phase(), QString());
    }

    // A new preference brings its own source and resets the updater; an unchanged one changes
    // nothing, even when the stored source changed meanwhile.
    void reloadPreferences()
    {
        const QString backup = m_sandbox->path("backup-source");
        // The backup preference takes its application source from this variable, here a local
        // folder, so no automatic check follows the switch.
        qputenv("ORVANEL_BACKUP_APP_UPDATE_SOURCE", backup.toUtf8());
        qputenv("ORVANEL_BACKUP_RELEASE_SOURCE", "https://feed.example/");
        const auto updater = makeUpdater();
        checkAndDownload(*updater);
        QSignalSpy changed(updater.get(), &AppUpdater::changed);
        // Only the stored source changes, not the preference. reloadPreferences must therefore
        // emit nothing and keep the current source.
        QVERIFY(FrontendDocumentStore().update("updates/app", [](QJsonObject &d) {
            d["sources"] = QJsonObject{{"github/stable", "/somewhere/else"}};
        }));
        updater->reloadPreferences();
        QCOMPARE(changed.count(), 0);

        UpdatePreferences preferences;
        // Switching the preference to backup is what makes the next reload take the backup source
        // and reset the offer.
        QVERIFY(preferences.selectSource("backup"));
        updater->reloadPreferences();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(updater->source(), backup);
        QCOMPARE(updater->phase(), QStringLiteral("Update source changed"));
        QCOMPARE(updater->downloaded(), false);
        QCOMPARE(updater->version(), QString());
        QCOMPARE(updater->available(), true);
        QCoreApplication::processEvents();
        // The local backup folder is not checked by itself, so the updater stays idle after events
        // are processed.
        QCOMPARE(updater->busy(), false);
        // Both variables are cleared so they do not reach later tests.
        qunsetenv("ORVANEL_BACKUP_APP_UPDATE_SOURCE");
        qunsetenv("ORVANEL_BACKUP_RELEASE_SOURCE");
    }
    void textsAreTranslated_data()
    {
        QTest::addColumn<QString>("text");
        // Every text is ASCII, so fromLatin1 below reproduces it exactly. Each text also serves as
        // its own row name.
        const char *const texts[] = {
            // What the update page shows as the phase.
            "Online updates are disabled in test builds", "Update source is not configured",
            "Self-update is available in packaged releases", "Checking for updates", "Downloading update",
            "Verifying update", "Cancelling", "Cancelled", "Up to date", "Update available", "Update failed",
            "Ready to restart", "Update source changed", "Closing games and settings",
            // The restart and apply guards' reasons, which become the phase or the error.
            "Waiting for games to exit", "Waiting for input settings", "Closing input settings",
            "Waiting for core settings", "Releasing the core", "Save or discard the input changes to continue",
            "Wait for the report operation to finish", "Wait for the package operation to finish",
            // The updater's own refusals.
            "No downloaded application update", "Application update source changed before restart",
            "Check for an authenticated update first", "Application update would downgrade or replace the same version",
            "GitHub Latest application discovery is missing", "GitHub Latest did not select one full application package",
            "Update candidate differs from the signed release index"};
        for (const char *text : texts)
            QTest::newRow(text) << QString::fromLatin1(text);
    }

    // Each text the update page shows has its Chinese entry: one that a merge ran into its
    // neighbour's would show in English.
    void textsAreTranslated()
    {
        QFETCH(QString, text);
        // A compiled catalogue from the resources. A missing resource fails the row at load.
        QTranslator catalogue;
        QVERIFY(catalogue.load(QStringLiteral(":/i18n/orvanel_zh_CN.qm")));
        QVERIFY(QCoreApplication::installTranslator(&catalogue));
        // Looks the text up in the "Orvanel" context. QCoreApplication::translate returns the
        // source text unchanged when the catalogue has no entry, so an equal result means no
        // translation.
        const QString translated = QCoreApplication::translate("Orvanel", text.toUtf8().constData());
        // The translator is removed before the assertions, so a failing row does not leave it
        // installed for the next.
        QCoreApplication::removeTranslator(&catalogue);
        QVERIFY(!translated.isEmpty());
        QVERIFY2(translated != text, qPrintable(text));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(tst_AppUpdater)
#include "tst_appupdater.moc"
