/*
 * Tests ReleaseFeed's core package download against a loopback HTTP server that plays the artifact
 * mirrors, with a signed feed written into the cache by FeedPublisher before each ReleaseFeed is
 * built. Each test function starts from init, which makes a fresh server and FeedEnvironment and
 * points the artifact source variable at the server; cleanup tears them down again. offer
 * publishes one release and rebuilds the object, and download calls prepare and waits until busy
 * is false. The same executable also runs as a child process, chosen in main by "--child", so one
 * test can kill a download partway and check what it leaves behind.
 */
#include "feed/releasefeed.h"

#include "feed/publishertrust.h"
#include "packages/compatibility.h"
#include "packages/downloadcacheaccess.h"
#include "packages/manager.h"
#include "packages/registry.h"
#include "storage/frontenddocumentstore.h"

#include "feedenvironment.h"
#include "feedpublisher.h"
#include "feedtestdata.h"
#include "loopbackhttpserver.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <iostream>

using namespace orvanel;
using feedtest::FeedEnvironment;
using feedtest::FeedPublisher;

namespace {

// The source the cached feed is written under; release tokens must carry it back as their "source"
// entry.
const QString kNetworkSource = QStringLiteral("https://feed.example.invalid/feed/");
// The package id every test asks prepare for and expects to find in the release token.
const QString kPackage = QStringLiteral("core.orvanel.igspc");

// An unparsable file, or one whose top level is not an object, gives an empty object.
QJsonObject readJson(const QString &path)
{
    return QJsonDocument::fromJson(testkit::readFile(path)).object();
}

// One artifact location entry; the url may be relative to the artifact base that init sets.
QJsonObject location(const QString &name, const QString &url)
{
    return QJsonObject{{"name", name}, {"url", url}};
}

// Child processes of the tests: the same program, started with "--child" and a task.
int runChildTask(int argc, char **argv)
{
    // The child builds its own application; main skips its own QCoreApplication for "--child",
    // since a process may have only one.
    QCoreApplication application(argc, argv);
    // mid(2) drops the program path and "--child", so element 0 is the task and element 1 is the
    // keys file path.
    const QStringList arguments = application.arguments().mid(2);
    // An unknown task exits with 2, which differs from the 1 the handler below uses.
    if (arguments.value(0) != "download")
        return 2;
    // Downloads the offered core and reports once part of it has arrived, to be killed there.
    ReleaseFeed::Settings settings;
    // The keys file is the one initTestCase wrote, so the child trusts the same publisher as the
    // parent.
    settings.publisherKeys = readJson(arguments.value(1));
    settings.transport = feedtest::loopbackTransport();
    ReleaseFeed feed(settings);
    // changed fires many times during a download; this flag makes "downloading" print once only.
    bool reported = false;
    QObject::connect(&feed, &ReleaseFeed::changed, &application, [&] {
        // The line is printed only once bytes have actually arrived, so the parent kills the child
        // in the middle of the transfer rather than before it starts.
        if (!reported && feed.phase() == "Downloading package" && feed.progress() > 0) {
            reported = true;
            std::cout << "downloading" << std::endl;
        }
        // If the download ends before the kill, the child prints "ended" with the error instead;
        // the parent then reads a line other than "downloading" and its check fails.
        if (!feed.busy()) {
            std::cout << "ended " << feed.error().toStdString() << std::endl;
            QCoreApplication::exit(1);
        }
    });
    // exec runs the event loop until the handler exits it or the parent kills the process.
    feed.prepare(kPackage);
    return application.exec();
}

} // namespace

// The core package download: prepare's refusals, a cached file, loopback mirrors, packages that
// lie, progress, cancellation, the release token, the hand-over to the package manager, and a
// process killed in the middle of a download.
class tst_CoreDownload : public QObject
{
    Q_OBJECT

    QTemporaryDir m_keys;
    // Holds the signing keys made once in initTestCase; every offered package and feed is signed
    // by it.
    FeedPublisher m_publisher;
    // This and the next two members are rebuilt by init for each test function and released by
    // cleanup.
    std::unique_ptr<FeedEnvironment> m_environment;
    std::unique_ptr<testkit::LoopbackHttpServer> m_server;
    std::unique_ptr<ReleaseFeed> m_feed;
    // The bytes of the package last offered.
    QByteArray m_package;
    // The release entry as published, after any edits; artifactDigest and cacheFile read it.
    QJsonObject m_release;

    // Publishes the release of the package at the locations in a signed, cached feed and builds
    // the object on it.
    void offer(const QByteArray &package, const QJsonArray &locations,
               const std::function<void(QJsonObject &)> &editRelease = {}, const QString &keyId = "test-feed")
    {
        // Everything from here on runs again for each offer, so a second call replaces both the
        // cached feed and the object.
        m_package = package;
        m_release = m_publisher.releaseOf(package, locations);
        // The edit happens before the feed is signed, so the signature covers the changed release
        // and only the package itself can disagree with it.
        if (editRelease)
            editRelease(m_release);
        // Writes a feed of revision 1 that lists only this release, signed under keyId, into the
        // cache under kNetworkSource.
        FeedPublisher::writeCache(m_environment->cacheFolder(),
                                  m_publisher.files(FeedPublisher::feed(1, QJsonArray{m_release}), keyId), kNetworkSource);
        // The object is built only after the cache is written; the tests rely on it listing the
        // release straight away.
        m_feed = std::make_unique<ReleaseFeed>(feedtest::testSettings(m_publisher));
    }

    // Serves the exact package bytes at a single location named "primary".
    void offerServed(const QByteArray &package)
    {
        m_server->route("/cores/core.ocore", testkit::HttpResponse::ok(package));
        offer(package, QJsonArray{location("primary", "core.ocore")});
    }

    // Empty if the release carries no artifact digest.
    QString artifactDigest() const { return m_release.value("artifact").toObject().value("sha256").toString(); }
    // The path the feed caches the artifact at: the downloads folder plus the digest and ".ocore".
    QString cacheFile() const { return m_environment->downloads() + "/" + artifactDigest() + ".ocore"; }

    // The phases of the object from now on, each change once.
    QStringList *recordPhases()
    {
        // The list is owned by the feed's lifetime, not by the caller: it is deleted when the feed
        // object is destroyed, so the returned pointer is dead after m_feed is reset.
        auto *phases = new QStringList;
        connect(m_feed.get(), &ReleaseFeed::changed, m_feed.get(), [this, phases] {
            // Only a change of phase is recorded, so five changed signals during "Downloading
            // package" add that phase once.
            if (phases->isEmpty() || phases->last() != m_feed->phase())
                phases->append(m_feed->phase());
        });
        connect(m_feed.get(), &QObject::destroyed, [phases] { delete phases; });
        return phases;
    }

    // Waits up to 30 seconds for the object to stop being busy, whatever the outcome.
    void download()
    {
        m_feed->prepare(kPackage);
        QTRY_VERIFY_WITH_TIMEOUT(!m_feed->busy(), 30000);
    }

private slots:
    void initTestCase()
    {
        // Keys are generated once for the whole test case, not for each test function.
        QVERIFY(m_publisher.generate(m_keys.path()));
        // Written to a file so the child process can load the same publisher keys.
        QVERIFY(testkit::writeFile(m_keys.filePath("keys.json"), QJsonDocument(m_publisher.keys()).toJson()));
    }

    void init()
    {
        // A new server for each test function, so routes and recorded requests never carry over.
        m_server = std::make_unique<testkit::LoopbackHttpServer>();
        QVERIFY(m_server->isListening());
        m_environment = std::make_unique<FeedEnvironment>(kNetworkSource);
        // The feed names its core locations relative to the artifact base, here the loopback server.
        qputenv("ORVANEL_CORE_ARTIFACT_SOURCE", m_server->url("/cores/").toUtf8());
    }

    // The feed is released first, before the environment and the server it was built on.
    void cleanup()
    {
        m_feed.reset();
        m_environment.reset();
        m_server.reset();
    }

    void downloadsFromTheMirrors()
    {
        // Builds a real core package; an empty result means the build itself failed.
        const QByteArray package = m_publisher.corePackage(m_environment->path("build"));
        QVERIFY(!package.isEmpty());
        QByteArray wrong = package;
        // Flips the lowest bit of the middle byte, so mirror a serves bytes of the right size with
        // the wrong checksum.
        wrong[wrong.size() / 2] = char(wrong[wrong.size() / 2] ^ 1);
        m_server->route("/cores/mirror-a/core.ocore", testkit::HttpResponse::ok(wrong));
        m_server->route("/cores/mirror-b/core.ocore", testkit::HttpResponse::ok(package));
        offer(package, QJsonArray{location("a", "mirror-a/core.ocore"),
                                  location("b", "mirror-b/core.ocore")});
        // Before any download the offered release is listed as available.
        QCOMPARE(m_feed->coreCatalog()[0].toMap()["status"].toString(), "available");
        const QStringList *phases = recordPhases();

        QUrl announced;
        QVariantMap token;
        bool cacheLeased = false;
        connect(m_feed.get(), &ReleaseFeed::packageReady, this, [&](const QUrl &archive, const QVariantMap &releaseToken) {
            announced = archive;
            token = releaseToken;
            // While packageReady is being handled the feed still holds the download cache, so an
            // exclusive lease cannot be taken; the returned value is dropped at once.
            cacheLeased = !DownloadCacheAccess::acquireExclusive();
            QVERIFY(!m_feed->busy());
            QCOMPARE(m_feed->phase(), "Package cached");
        });
        // Mirror a fails its integrity check first; the feed then moves on to mirror b.
        QTest::ignoreMessage(QtWarningMsg, "Core artifact source integrity a: Release artifact checksum mismatch");
        download();
        QVERIFY2(m_feed->error().isEmpty(), qPrintable(m_feed->error()));
        QCOMPARE(phases->first(), "Caching package");
        QVERIFY(phases->contains("Downloading package"));
        // The last two phases are always verification and then the cached state, whatever came
        // before.
        QCOMPARE(phases->mid(phases->size() - 2), QStringList({"Verifying package", "Package cached"}));
        QCOMPARE(announced, QUrl::fromLocalFile(cacheFile()));
        QVERIFY(cacheLeased);
        // Once the signal has returned the feed has given up the cache, so the lease now succeeds.
        QVERIFY(DownloadCacheAccess::acquireExclusive()); // given up after the signal
        QCOMPARE(testkit::readFile(cacheFile()), package);
        // The token carries six entries that tie the archive to this source, scope and release.
        QCOMPARE(token, (QVariantMap{{"source", kNetworkSource},
                                     {"scope", "primary/stable"},
                                     {"packageId", kPackage},
                                     {"packageVersion", "1.2.0"},
                                     {"sha256", artifactDigest()},
                                     {"identity", QString::fromLatin1(feed::releaseIdentity(m_release))}}));
        QVERIFY(m_feed->verifyReleaseToken(token).isEmpty());
        // One report entry per location tried, in order: a for the checksum failure, then b for
        // the success.
        const QJsonArray report = m_feed->downloadReport();
        QCOMPARE(report.size(), 2);
        QCOMPARE(report[0]["category"].toString(), "integrity");
        QCOMPARE(report[1]["category"].toString(), "success");
        // Progress is no longer known once the download has finished.
        QCOMPARE(m_feed->progressKnown(), false);
    }

    // With the right bytes already at the cache path, the feed only verifies them: no download
    // phase and no request to the server.
    void aCachedFileIsOnlyChecked()
    {
        const QByteArray package = m_publisher.corePackage(m_environment->path("build"));
        offerServed(package);
        QVERIFY(testkit::writeFile(cacheFile(), package));
        const QStringList *phases = recordPhases();
        QSignalSpy ready(m_feed.get(), &ReleaseFeed::packageReady);
        download();
        QVERIFY2(m_feed->error().isEmpty(), qPrintable(m_feed->error()));
        QCOMPARE(*phases, QStringList({"Caching package", "Verifying package", "Package cached"}));
        QCOMPARE(ready.count(), 1);
        QVERIFY(m_server->requests().isEmpty());
    }

    // Each row lets the package disagree with its release in one way: manifestChange edits the
    // manifest while the package is built, releaseChange edits the release entry.
    void packagesThatAreRefused_data()
    {
        QTest::addColumn<bool>("signedPackage");
        QTest::addColumn<QString>("manifestChange");
        QTest::addColumn<QString>("releaseChange");
        QTest::addColumn<QString>("error");
        QTest::newRow("unsigned package") << false << "" << ""
                                          << "Online core packages require an official package signature";
        QTest::newRow("capabilities changed after the build")
            << true << "" << "capabilities" << "Release index does not match the package";
        QTest::newRow("package for another architecture")
            << true << "arch" << "" << "Release index does not match the package";
        QTest::newRow("package of another version") << true << "version" << ""
                                                    << "Release index does not match the package";
        QTest::newRow("package that lies about a file") << true << "files" << "" << "Package checksum mismatch: ";
    }

    void packagesThatAreRefused()
    {
        QFETCH(bool, signedPackage);
        QFETCH(QString, manifestChange);
        QFETCH(QString, releaseChange);
        QFETCH(QString, error);
        const QByteArray package = m_publisher.corePackage(
            m_environment->path("build"), "1.2.0", signedPackage, [&](QJsonObject &manifest) {
                if (manifestChange == u"arch")
                    manifest["target"] = QJsonObject{{"os", "linux"}, {"arch", "i386"}};
                if (manifestChange == u"version")
                    manifest["packageVersion"] = "1.2.1";
                if (manifestChange == u"files") {
                    QJsonArray files = manifest["files"].toArray();
                    QJsonObject first = files[0].toObject();
                    // The first file's recorded sha256 is overwritten, which gives the "files" row
                    // its checksum mismatch.
                    first["sha256"] = QString(64, u'0');
                    files[0] = first;
                    manifest["files"] = files;
                }
            });
        QVERIFY(!package.isEmpty());
        m_server->route("/cores/core.ocore", testkit::HttpResponse::ok(package));
        // The manifest just built is the base for the release's capabilities in the capabilities
        // row.
        const QJsonObject built = m_publisher.lastManifest();
        offer(package, QJsonArray{location("primary", "core.ocore")}, [&](QJsonObject &release) {
            // The release describes the package as it should have been built.
            release["packageVersion"] = "1.2.0";
            release["target"] = QJsonObject{{"os", packages::hostPlatform()}, {"arch", packages::hostArchitecture()}};
            if (releaseChange == u"capabilities") {
                // Starts from the built capabilities and sets these entries, so the release claims
                // capabilities that differ from the package's.
                QJsonObject capabilities = built["capabilities"].toObject();
                capabilities["input.configuration"] = 1;
                capabilities["package.validation"] = 1;
                capabilities["game.lifecycle"] = 1;
                capabilities["package.catalog"] = 1;
                capabilities["session.extra"] = 2;
                release["capabilities"] = capabilities;
            }
        });
        QSignalSpy ready(m_feed.get(), &ReleaseFeed::packageReady);
        // Both warnings are expected but their exact text depends on the row.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Core artifact source"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Core package download failed: "));
        download();
        // A network attempt reports each location by name: "All artifact locations failed:" then
        // "primary: " and the reason.
        QVERIFY2(m_feed->error().startsWith("All artifact locations failed:\nprimary: " + error), qPrintable(m_feed->error()));
        QCOMPARE(m_feed->phase(), "Download failed");
        QCOMPARE(ready.count(), 0);
        // A refused package is never left at the cache path.
        QVERIFY(!QFile::exists(cacheFile()));

        // The same package found in the cache fails the same way and stays where it is.
        QVERIFY(testkit::writeFile(cacheFile(), package));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Core package download failed: "));
        download();
        QVERIFY2(m_feed->error().startsWith(error), qPrintable(m_feed->error()));
        QVERIFY(QFile::exists(cacheFile()));
        QCOMPARE(ready.count(), 0);
    }

    // The feed announces the digest of the package with its last byte replaced, while the server
    // sends the real package, so the bytes never match.
    void mirrorsServingWrongBytes()
    {
        const QByteArray package = m_publisher.corePackage(m_environment->path("build"));
        offerServed(package.left(package.size() - 1) + "x");
        m_server->route("/cores/core.ocore", testkit::HttpResponse::ok(package)); // not what the feed announced
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Core artifact source"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Core package download failed: "));
        download();
        QCOMPARE(m_feed->error(), "All artifact locations failed:\nprimary: Release artifact checksum mismatch");
        QVERIFY(!QFile::exists(cacheFile()));
        // The downloads folder is left empty, hidden entries included, so no partial file survives
        // a rejected download.
        QVERIFY(QDir(m_environment->downloads()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    }

    // Each refusal happens inside prepare itself: it emits changed once, leaves busy false and
    // sends no request.
    void prepareRefusesInOrder()
    {
        const QByteArray package = m_publisher.corePackage(m_environment->path("build"));
        offerServed(package);
        QSignalSpy changed(m_feed.get(), &ReleaseFeed::changed);
        const auto refused = [&](const QString &packageId, const QString &error) {
            // Cleared before each call, so the count reflects that prepare alone.
            changed.clear();
            m_feed->prepare(packageId);
            QVERIFY(!m_feed->busy());
            QCOMPARE(m_feed->error(), error);
            QCOMPARE(m_feed->phase(), "Download failed");
            QCOMPARE(changed.count(), 1);
        };
        // The busy guard wins even over an unknown package id.
        m_feed->busyGuard = [] { return QStringLiteral("Wait for the current package operation"); };
        refused("unknown", "Wait for the current package operation");
        m_feed->busyGuard = nullptr;
        refused("unknown", "Only cores from the release catalog can be installed");
        {
            // The lease lives only in this block and is released when it ends.
            const auto cleanup = DownloadCacheAccess::acquireExclusive();
            refused(kPackage, "Wait for download cache cleanup to finish");
        }
        // After the source changes, the refresh message replaces the catalog one even for an
        // unknown id.
        m_feed->setSource(QUrl("https://other.example.invalid/feed/"));
        refused("unknown", "Refresh the selected source before downloading");
        refused(kPackage, "Refresh the selected source before downloading");
        QVERIFY(m_server->requests().isEmpty());
    }

    // Each row yields a catalog without the release: a feed written with no key id, or a release
    // built for another architecture.
    void onlyAnAuthenticatedCatalogOffersDownloads_data()
    {
        QTest::addColumn<QString>("keyId");
        QTest::addColumn<QString>("arch");
        QTest::newRow("unsigned feed") << "" << packages::hostArchitecture();
        QTest::newRow("release for another architecture") << "test-feed" << "i386";
    }

    void onlyAnAuthenticatedCatalogOffersDownloads()
    {
        QFETCH(QString, keyId);
        QFETCH(QString, arch);
        const QString folder = m_environment->path("source");
        // The source is a local folder, and the feed is written to the cache under that folder.
        FeedEnvironment::setSource(folder);
        const QByteArray package = m_publisher.corePackage(m_environment->path("build"));
        m_release = m_publisher.releaseOf(package, QJsonArray{location("primary", "core.ocore")});
        m_release["target"] = QJsonObject{{"os", packages::hostPlatform()}, {"arch", arch}};
        FeedPublisher::writeCache(m_environment->cacheFolder(),
                                  m_publisher.files(FeedPublisher::feed(1, QJsonArray{m_release}), keyId), folder);
        m_feed = std::make_unique<ReleaseFeed>(feedtest::testSettings(m_publisher));
        // Loading the feed itself reports no error; only prepare refuses.
        QVERIFY2(m_feed->error().isEmpty(), qPrintable(m_feed->error()));
        m_feed->prepare(kPackage);
        QCOMPARE(m_feed->error(), "Only cores from the release catalog can be installed");
    }

    // After the object has loaded its snapshot, either the signature file is removed or a newer
    // feed revision is stored as accepted; prepare must notice either one.
    void theSnapshotIsProvenAgain_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("error");
        QTest::newRow("signature deleted after start") << "signature" << "Cannot read local release index";
        QTest::newRow("a newer revision accepted since") << "trust" << "Older feed revision rejected";
    }

    void theSnapshotIsProvenAgain()
    {
        QFETCH(QString, change);
        QFETCH(QString, error);
        const QByteArray package = m_publisher.corePackage(m_environment->path("build"));
        offerServed(package);
        if (change == u"signature")
            QVERIFY(QFile::remove(m_feed->snapshotDirectory() + "/index.signature.json"));
        else
            feed::storePublisherState(FrontendDocumentStore(), FeedPublisher::feed(2, QJsonArray{m_release}));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Core package download failed: "));
        download();
        QCOMPARE(m_feed->error(), error);
        // The failure happens before any request reaches the mirror.
        QVERIFY(m_server->requests().isEmpty());
    }

    void progressInPermille()
    {
        testkit::HttpResponse slow = testkit::HttpResponse::ok("abc");
        // One byte every 30 milliseconds, so the three bytes arrive in separate reads unless the
        // reader falls behind.
        slow.chunkBytes = 1;
        slow.chunkDelayMs = 30;
        m_server->route("/cores/core.ocore", slow);
        offer("abc", QJsonArray{location("primary", "core.ocore")});
        QList<double> posted;
        connect(m_feed.get(), &ReleaseFeed::changed, this, [&] {
            // Only values reported while the size is known and the download is running are
            // collected.
            if (m_feed->phase() == "Downloading package" && m_feed->progressKnown())
                posted.append(m_feed->progress());
        });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Core artifact source"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Core package download failed: "));
        download();
        // Each byte is sent on its own, but a busy reader may take two at once: the progress
        // starts at 0, rises through whole thirds only and ends at 1.
        QVERIFY2(posted.size() >= 2, qPrintable(QString::number(posted.size())));
        QCOMPARE(posted.first(), 0.0);
        QCOMPARE(posted.last(), 1.0);
        const QList<double> thirds{0.0, 1.0 / 3, 2.0 / 3, 1.0};
        for (qsizetype i = 0; i < posted.size(); ++i) {
            QVERIFY(thirds.contains(posted.at(i)));
            QVERIFY(i == 0 || posted.at(i) > posted.at(i - 1));
        }
        QCOMPARE(m_feed->phase(), "Download failed"); // three bytes are no package
    }

    void cancelDuringTheDownload()
    {
        const QByteArray package = m_publisher.corePackage(m_environment->path("build"));
        // 512-byte chunks every 20 milliseconds, stalling halfway, so the download cannot finish
        // before cancel is called.
        testkit::HttpResponse stalled = testkit::HttpResponse::ok(package);
        stalled.chunkBytes = 512;
        stalled.chunkDelayMs = 20;
        stalled.stallAfter = package.size() / 2;
        m_server->route("/cores/core.ocore", stalled);
        offer(package, QJsonArray{location("primary", "core.ocore")});
        const QStringList *phases = recordPhases();
        QSignalSpy ready(m_feed.get(), &ReleaseFeed::packageReady);
        m_feed->prepare(kPackage);
        QTRY_VERIFY_WITH_TIMEOUT(m_feed->progress() > 0, 10000);
        m_feed->cancel();
        // cancel switches the phase at once, before the download has actually stopped.
        QCOMPARE(m_feed->phase(), "Cancelling");
        QTRY_VERIFY_WITH_TIMEOUT(!m_feed->busy(), 10000);
        // Cancelling ends in "Cancelled" with no error, no packageReady and no cached file.
        QCOMPARE(phases->mid(phases->size() - 2), QStringList({"Cancelling", "Cancelled"}));
        QVERIFY(m_feed->error().isEmpty());
        QCOMPARE(ready.count(), 0);
        QVERIFY(!QFile::exists(cacheFile()));
    }

    void theReleaseToken()
    {
        const QByteArray package = m_publisher.corePackage(m_environment->path("build"));
        offerServed(package);
        QVariantMap token;
        connect(m_feed.get(), &ReleaseFeed::packageReady, this, [&](const QUrl &, const QVariantMap &t) { token = t; });
        download();
        // The six entries checked in downloadsFromTheMirrors.
        QCOMPARE(token.size(), 6);
        QVERIFY(m_feed->verifyReleaseToken(token).isEmpty());

        // Changing identity, version, digest or package id gives the "not offered" message;
        // changing scope or source, or an empty token, gives the "source changed" one.
        const QString changedSource = "The selected release source changed; download the core again";
        const QString notOffered = "This core version is no longer offered; check the catalog again";
        // Copies the token and replaces one entry, so each check changes exactly one thing.
        const auto with = [&token](const char *key, const QString &value) {
            QVariantMap edited = token;
            edited[key] = value;
            return edited;
        };
        QCOMPARE(m_feed->verifyReleaseToken(with("identity", QString(64, u'0'))), notOffered);
        QCOMPARE(m_feed->verifyReleaseToken(with("packageVersion", "1.2.1")), notOffered);
        QCOMPARE(m_feed->verifyReleaseToken(with("sha256", QString(64, u'0'))), notOffered);
        QCOMPARE(m_feed->verifyReleaseToken(with("packageId", "core.orvanel.viper")), notOffered);
        QCOMPARE(m_feed->verifyReleaseToken(with("scope", "backup/stable")), changedSource);
        QCOMPARE(m_feed->verifyReleaseToken(with("source", "https://other.example.invalid/")), changedSource);
        QCOMPARE(m_feed->verifyReleaseToken(QVariantMap()), changedSource);
        m_feed->setSource(QUrl("https://other.example.invalid/feed/"));
        // The unchanged token is refused once the object's source differs from the one it records.
        QCOMPARE(m_feed->verifyReleaseToken(token), changedSource);
    }

    void thePackageManagerTakesItOver()
    {
        const QByteArray package = m_publisher.corePackage(m_environment->path("build"));
        offerServed(package);
        packages::Registry registry(m_environment->path("library"));
        packages::Manager manager(&registry, m_publisher.keys());
        // The manager checks each token through the feed, so it sees any change of source or
        // catalog.
        manager.releaseTokenCheck = [this](const QVariantMap &token) { return m_feed->verifyReleaseToken(token); };
        // packageReady goes straight to inspectDownload, so the archive URL and the token reach
        // the manager unchanged.
        connect(m_feed.get(), &ReleaseFeed::packageReady, &manager, &packages::Manager::inspectDownload);
        m_feed->setRegistry(&registry);
        download();
        QVERIFY2(m_feed->error().isEmpty(), qPrintable(m_feed->error()));
        // The manager works on after the feed has finished, so it needs its own wait.
        QTRY_VERIFY_WITH_TIMEOUT(!manager.busy(), 30000);
        QVERIFY2(manager.error().isEmpty(), qPrintable(manager.error()));
        // The preview comes from the downloaded archive, which names the offered package.
        QCOMPARE(manager.preview().value("packageId").toString(), kPackage);
    }

    void killedWhileDownloading()
    {
        const QByteArray package = m_publisher.corePackage(m_environment->path("build"));
        testkit::HttpResponse slow = testkit::HttpResponse::ok(package);
        // 256-byte chunks every 50 milliseconds leave time to kill the child during the transfer.
        slow.chunkBytes = 256;
        slow.chunkDelayMs = 50;
        m_server->route("/cores/core.ocore", slow);
        offer(package, QJsonArray{location("primary", "core.ocore")});
        // The parent's object is released, so only the child's runs during the download.
        m_feed.reset();

        QProcess child;
        // The child inherits this process's environment, including the artifact source set in
        // init.
        child.start(QCoreApplication::applicationFilePath(), {"--child", "download", m_keys.filePath("keys.json")});
        // Waits up to 30 seconds for the child's first line of output.
        QVERIFY(child.waitForReadyRead(30000));
        QCOMPARE(child.readLine().trimmed(), "downloading");
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        // A killed download leaves nothing at the cache path.
        QVERIFY(!QFile::exists(cacheFile()));

        // Whatever the killed download left, the next one completes.
        m_server->route("/cores/core.ocore", testkit::HttpResponse::ok(package));
        m_feed = std::make_unique<ReleaseFeed>(feedtest::testSettings(m_publisher));
        download();
        QVERIFY2(m_feed->error().isEmpty(), qPrintable(m_feed->error()));
        QCOMPARE(testkit::readFile(cacheFile()), package);
    }
};

int main(int argc, char **argv)
{
    // Child mode is chosen before any QCoreApplication exists, since runChildTask creates its own.
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return runChildTask(argc, argv);
    QCoreApplication application(argc, argv);
    tst_CoreDownload test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_coredownload.moc"
