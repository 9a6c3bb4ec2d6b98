// The storage overview as the storage page sees it: the locations in their order and shape, their
// sizes, the entry cap and the failures of a measurement, and the download-cache cleanup with its
// guard, its lease and its refusal to follow links out of the cache; its failures as the page
// shows them in Chinese.
#include "storageoverview.h"

#include "frontenddocumentstore.h"
#include "packages/downloadcacheaccess.h"
#include "packages/library.h"
#include "packagetestkit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QUrl>

using namespace orvanel;

namespace {

// One mebibyte, 1024 × 1024 bytes, used for the sparse-file and link sizes.
constexpr qint64 kMiB = 1048576;

// Keys that every measured location carries. Application lacks bytes, and some locations add
// extras that the shape check removes before comparing.
const QStringList kScanKeys{"name", "path", "url", "bytes", "exists", "storageReady", "writable", "freeBytes"};

// Collects the name of each location in list order, for comparing the listed sequence.
QStringList namesOf(const QVariantList &locations)
{
    QStringList names;
    for (const QVariant &location : locations)
        names << location.toMap().value("name").toString();
    return names;
}

// Returns the (occurrence+1)-th location with the given name, or an empty map. The counter is only
// decremented on a name match, so with occurrence 1 the first match turns it to 0 and the second
// match is returned.
QVariantMap named(const QVariantList &locations, const QString &name, int occurrence = 0)
{
    for (const QVariant &location : locations) {
        if (location.toMap().value("name") == name && occurrence-- == 0)
            return location.toMap();
    }
    return {};
}

// A failure as the storage page shows it: through the Chinese catalogue.
QString shownInChinese(const QString &error)
{
    // Loaded once per process. If the catalogue fails to load, "<no catalogue>" is returned, so
    // every comparison with a Chinese text fails instead of passing on an empty string.
    static QTranslator chinese;
    static const bool loaded = chinese.load(QStringLiteral(":/i18n/orvanel_zh_CN.qm"));
    return loaded ? chinese.translate("Orvanel", error.toUtf8().constData()) : QStringLiteral("<no catalogue>");
}

// Creates missing parent folders, then writes size bytes of 'x'. It is true only if the file
// opened and the whole size was written.
bool writeBytes(const QString &path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray(size, 'x')) == size;
}

} // namespace

// Each test runs StorageOverview against a temporary tree whose roots are chosen through
// environment variables in init.
class tst_StorageOverview : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_roots;

    // A path inside the current test's temporary folder.
    QString root(const QString &name) const { return m_roots->filePath(name); }

    // Measures and waits for the result.
    static bool measured(StorageOverview &overview)
    {
        overview.refresh();
        return QTest::qWaitFor([&] { return !overview.busy(); }, 60000);
    }

private slots:
    // A new temporary folder per test. The state and cache roots are created, but config and
    // library are not, so the library root starts out missing.
    void init()
    {
        m_roots = std::make_unique<QTemporaryDir>();
        qputenv("ORVANEL_CONFIG_ROOT", QFile::encodeName(root("config")));
        qputenv("ORVANEL_LIBRARY_ROOT", QFile::encodeName(root("library")));
        qputenv("ORVANEL_STATE_ROOT", QFile::encodeName(root("state")));
        qputenv("ORVANEL_CACHE_ROOT", QFile::encodeName(root("cache")));
        QDir().mkpath(root("state"));
        QDir().mkpath(root("cache"));
    }

    // Also unsets APPIMAGE, which appImage sets, so no later test sees a packaged application.
    void cleanup()
    {
        for (const char *name : {"ORVANEL_CONFIG_ROOT", "ORVANEL_LIBRARY_ROOT", "ORVANEL_STATE_ROOT", "ORVANEL_CACHE_ROOT", "APPIMAGE"})
            qunsetenv(name);
        m_roots.reset();
    }

    // The list in its order and shape, before anything was installed.
    void locations()
    {
        StorageOverview overview;
        overview.capturesDirectory = root("captures");
        QDir().mkpath(root("captures"));
        QVERIFY(writeBytes(root("captures/shot.png"), 8192));
        QVERIFY(writeBytes(root("cache/downloads/core.ocore"), 3 * 4096));
        QVERIFY(writeBytes(root("cache/feeds/index.json"), 4096));
        QVERIFY(overview.locations().isEmpty());
        // Expects one change when measuring starts and one when it ends, hence the count of 2.
        QSignalSpy changed(&overview, &StorageOverview::changed);
        overview.refresh();
        QVERIFY(overview.busy());
        QVERIFY(QTest::qWaitFor([&] { return !overview.busy(); }, 60000));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(overview.error(), QString());

        const QVariantList locations = overview.locations();
        QCOMPARE(namesOf(locations), (QStringList{"Application", "Games and cores", "Game installation directory",
                                                  "Saves and data", "Screenshots", "Cache"}));
        for (const QVariant &location : locations) {
            QStringList keys = location.toMap().keys();
            // These keys appear only on some locations, so they are dropped before comparing
            // against the common shape.
            for (const char *extra : {"version", "details", "currentGameDestination", "downloadBytes"})
                keys.removeAll(extra);
            QStringList expected = kScanKeys;
            if (location.toMap().value("name").toString() == u"Application")
                expected.removeAll("bytes");
            // QVariantMap keys come back sorted, so the expected list is sorted too before
            // comparing.
            std::sort(expected.begin(), expected.end());
            QCOMPARE(keys, expected);
        }

        const QVariantMap application = named(locations, "Application");
        QCOMPARE(application.value("path"), QCoreApplication::applicationFilePath());
        QCOMPARE(application.value("version"), QCoreApplication::applicationVersion());
        QVERIFY(!application.contains("bytes"));

        // A library root that does not exist yet: its volume is that of the nearest folder above.
        const QVariantMap games = named(locations, "Games and cores");
        QCOMPARE(games.value("path"), root("library"));
        QCOMPARE(games.value("exists"), false);
        QCOMPARE(games.value("bytes"), qint64(0));
        // With the library root missing, the url points at the nearest existing folder above it,
        // the temporary root.
        QCOMPARE(games.value("url"), QUrl::fromLocalFile(m_roots->path()).toString());
        QCOMPARE(games.value("storageReady"), true);
        QCOMPARE(games.value("writable"), true);
        QVERIFY(games.value("freeBytes").toLongLong() > 0);
        const QVariantList staging = games.value("details").toList();
        QCOMPARE(staging.size(), 1);
        QCOMPARE(staging.first().toMap().value("name"), "Package staging");
        QCOMPARE(staging.first().toMap().value("path"), root("library/staging"));

        const QVariantMap destination = named(locations, "Game installation directory");
        QCOMPARE(destination.value("path"), root("library"));
        QCOMPARE(destination.value("currentGameDestination"), true);

        QCOMPARE(named(locations, "Saves and data").value("path"), root("state"));
        const QVariantMap screenshots = named(locations, "Screenshots");
        QCOMPARE(screenshots.value("url"), QUrl::fromLocalFile(root("captures")).toString());
        QCOMPARE(screenshots.value("bytes"), qint64(8192));

        // The downloads are counted inside the cache too.
        const QVariantMap cache = named(locations, "Cache");
        // Downloads is the first detail of Cache.
        const QVariantMap downloads = cache.value("details").toList().value(0).toMap();
        QCOMPARE(downloads.value("name"), "Downloads");
        QCOMPARE(downloads.value("bytes"), qint64(3 * 4096));
        QCOMPARE(cache.value("downloadBytes"), downloads.value("bytes"));
        // Cache counts the downloads (3 × 4096) plus feeds/index.json (4096), giving 16384 bytes.
        QCOMPARE(cache.value("bytes"), qint64(4 * 4096));
    }

    // A packaged application is the AppImage file, not the program inside it.
    void appImage()
    {
        QVERIFY(writeBytes(root("Orvanel.AppImage"), 4096));
        qputenv("APPIMAGE", QFile::encodeName(root("Orvanel.AppImage")));
        StorageOverview overview;
        QVERIFY(measured(overview));
        QCOMPARE(named(overview.locations(), "Application").value("path"), root("Orvanel.AppImage"));
    }

    // Core data folders: listed once, never inside another listed folder.
    void dataRoots_data()
    {
        // Empty entries are passed as a null string, because root("") would name the temporary
        // folder itself.
        QTest::addColumn<QStringList>("folders"); // below the temporary folder; "" stays empty
        QTest::addColumn<QStringList>("listed");  // "name path" in order
        QTest::newRow("none") << QStringList() << QStringList{"Saves and data state"};
        QTest::newRow("inside the state root") << QStringList{"state/cores/igspc"} << QStringList{"Saves and data state"};
        QTest::newRow("elsewhere") << QStringList{"igs-state", "", "viper-state"}
                                   << QStringList{"Saves and data state", "Core data igs-state", "Core data viper-state"};
        // The state root, with or without a trailing slash, is not listed again as core data.
        QTest::newRow("the state root itself") << QStringList{"state", "state/"} << QStringList{"Saves and data state"};
        // A core folder that contains the state root replaces the Saves and data entry; "." is the
        // temporary folder itself.
        QTest::newRow("containing the state root") << QStringList{"."} << QStringList{"Core data ."};
        // Paths differing only by a trailing slash are listed once.
        QTest::newRow("twice") << QStringList{"viper-state", "viper-state/"} << QStringList{"Saves and data state", "Core data viper-state"};
    }

    void dataRoots()
    {
        QFETCH(QStringList, folders);
        QFETCH(QStringList, listed);
        StorageOverview overview;
        for (const QString &folder : folders)
            overview.coreStateDirectories << (folder.isEmpty() ? QString() : root(folder));
        QVERIFY(measured(overview));
        QStringList found;
        for (const QVariant &location : overview.locations()) {
            const QVariantMap map = location.toMap();
            const QString name = map.value("name").toString();
            if (name == u"Saves and data" || name == u"Core data")
                found << map.value("name").toString() + " " + QDir(m_roots->path()).relativeFilePath(map.value("path").toString());
        }
        QCOMPARE(found, listed);
    }

    // Every folder that holds games is listed once: the chosen destination, then those of the
    // installed packages.
    void gameDirectories()
    {
        const QTemporaryDir keys;
        const std::optional<testkit::TestSigner> signer = testkit::TestSigner::generate(keys.path(), 3072, "storage");
        QVERIFY(signer);
        const packages::Library library(root("library"), QJsonObject{{"test-feed", signer->keyEntry("orvanel")}});
        library.ensureRoot();
        const auto installGame = [&](const QString &nativeId, const QString &folder) {
            QDir().mkpath(folder);
            library.selectGameDirectory(folder);
            const QString package = root(nativeId + ".opkg");
            QVERIFY(testkit::writePackage(package, testkit::compact(testkit::gameManifest(testkit::gameFiles(), nativeId)),
                                          testkit::gameFiles()));
            // The folder argument installs into that folder, so aa and cc share games-one and bb
            // goes to games-two.
            library.install(package, false, {}, {}, {}, {}, true, packages::InstallPolicy::Local, std::nullopt, folder, {});
        };
        installGame("aa", root("games-one"));
        installGame("bb", root("games-two"));
        installGame("cc", root("games-one"));
        // The stored confirmed destination, games-two, is expected first and marked true;
        // games-one follows once and is marked false.
        FrontendDocumentStore().update("storage/game-installation", [&](QJsonObject &document) {
            document["directory"] = root("games-two");
            document["confirmed"] = true;
        });

        StorageOverview overview;
        QVERIFY(measured(overview));
        QCOMPARE(overview.error(), QString());
        QStringList found;
        for (const QVariant &location : overview.locations()) {
            const QVariantMap map = location.toMap();
            if (map.value("name").toString() == u"Game installation directory")
                found << QFileInfo(map.value("path").toString()).fileName() + " " + map.value("currentGameDestination").toString();
        }
        QCOMPARE(found, (QStringList{"games-two true", "games-one false"}));
        // The second Game installation directory entry is games-one, which holds two packages, and
        // is checked against 2 × 5000 bytes.
        QVERIFY(named(overview.locations(), "Game installation directory", 1).value("bytes").toLongLong() >= 2 * 5000);
        // Restores write permission under the temporary root before cleanup removes it.
        testkit::makeFoldersWritable(m_roots->path());
    }

    // An unreadable registry ends the list after the library and says why.
    void damagedRegistry()
    {
        QVERIFY(testkit::writeFile(root("library/registry.json"), "{ damaged"));
        StorageOverview overview;
        QVERIFY(measured(overview));
        QVERIFY(!overview.error().isEmpty());
        QCOMPARE(namesOf(overview.locations()), (QStringList{"Application", "Games and cores"}));
    }

    // Links are neither followed nor counted; sparse files count what is allocated.
    void sizes()
    {
        StorageOverview overview;
        overview.capturesDirectory = root("captures");
        // The 4 MiB file lies outside the captures folder and is reachable only through the two
        // links.
        QVERIFY(writeBytes(root("outside/big.bin"), 4 * kMiB));
        QDir().mkpath(root("captures/sub"));
        QVERIFY(QFile::link(root("outside"), root("captures/folder-link")));
        QVERIFY(QFile::link(root("outside/big.bin"), root("captures/sub/file-link")));
        QFile sparse(root("captures/sparse.bin"));
        // A file with a logical size of 10 MiB, of which only 1 MiB at offset 1 MiB is written.
        QVERIFY(sparse.open(QIODevice::WriteOnly) && sparse.resize(10 * kMiB) && sparse.seek(kMiB));
        QCOMPARE(sparse.write(QByteArray(kMiB, 'x')), kMiB);
        sparse.close();

        QVERIFY(measured(overview));
        const qint64 bytes = named(overview.locations(), "Screenshots").value("bytes").toLongLong();
        // Only the sparse file's allocated part, about 1 MiB, counts. Counting its logical size or
        // following a link would reach 4 MiB or more.
        QVERIFY2(bytes >= kMiB && bytes < 2 * kMiB, qPrintable(QString::number(bytes)));
    }

    // Each walk stops past its cap; a walk of exactly the cap completes.
    void entryLimit_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("shown"); // in Chinese
        // entries counts the folder plus entries − 1 files: with a cap of 5, the folder and 4
        // files complete, while the folder and 5 files stop the walk.
        QTest::newRow("at the cap") << 5 << QString() << QString();
        QTest::newRow("past the cap") << 6 << "Storage entry limit reached" << QString::fromUtf8("已达到存储条目上限");
    }

    void entryLimit()
    {
        QFETCH(int, entries);
        QFETCH(QString, error);
        QFETCH(QString, shown);
        // The second argument sets the entry cap used by every walk.
        StorageOverview overview(nullptr, 5);
        overview.capturesDirectory = root("captures");
        // A folder and its files: every entry counts, folders included.
        QDir().mkpath(root("captures/folder"));
        for (int i = 1; i < entries; ++i)
            QVERIFY(writeBytes(root("captures/folder/%1.png").arg(i), 1));
        QVERIFY(measured(overview));
        QCOMPARE(overview.error(), error);
        if (!error.isEmpty())
            QCOMPARE(shownInChinese(overview.error()), shown);
        // Past the cap, only Screenshots drops out; Saves and data is still measured and listed.
        QCOMPARE(namesOf(overview.locations()).contains("Screenshots"), error.isEmpty());
        QCOMPARE(namesOf(overview.locations()).contains("Saves and data"), true);
    }

    // A second refresh while one runs changes nothing.
    void refreshWhileBusy()
    {
        // The second refresh and the cleanup, requested while busy, emit nothing: only the start
        // and the end of the first measurement are seen.
        StorageOverview overview;
        QSignalSpy changed(&overview, &StorageOverview::changed);
        overview.refresh();
        overview.refresh();
        overview.clearDownloadCache();
        QCOMPARE(changed.count(), 1);
        QVERIFY(QTest::qWaitFor([&] { return !overview.busy(); }, 60000));
        QCOMPARE(changed.count(), 2);
    }

    // The whole downloads folder goes, nothing beside it; the cleanup holds the exclusive lease
    // until its end and measures again.
    void clearDownloadCache()
    {
        QVERIFY(writeBytes(root("cache/downloads/core.ocore"), 4096));
        QVERIFY(writeBytes(root("cache/downloads/partial/part.bin"), 4096));
        QVERIFY(writeBytes(root("cache/feeds/index.json"), 4096));
        StorageOverview overview;
        QSignalSpy changed(&overview, &StorageOverview::changed);
        overview.clearDownloadCache();
        QVERIFY(overview.busy());
        QCOMPARE(overview.error(), QString());
        // While the cleanup runs, it holds the exclusive lease, so a shared lease is refused.
        QVERIFY(!DownloadCacheAccess::acquireShared());
        QVERIFY(QTest::qWaitFor([&] { return changed.count() >= 2; }, 60000));
        // The completion measures again at once.
        QVERIFY(overview.busy());
        // A shared lease is granted again, so the cleanup released its exclusive lease before
        // measuring.
        QVERIFY(DownloadCacheAccess::acquireShared());
        QVERIFY(QTest::qWaitFor([&] { return !overview.busy(); }, 60000));
        QCOMPARE(overview.error(), QString());
        QVERIFY(!QFileInfo::exists(root("cache/downloads")));
        QVERIFY(QFileInfo::exists(root("cache/feeds/index.json")));
        const QVariantMap cache = named(overview.locations(), "Cache");
        QCOMPARE(cache.value("downloadBytes"), qint64(0));
        QCOMPARE(cache.value("details").toList().value(0).toMap().value("exists"), false);

        // Nothing to clear is no failure.
        overview.clearDownloadCache();
        // Waits for at least six changes in all, so the second cleanup and its measurement have
        // both finished.
        QVERIFY(QTest::qWaitFor([&] { return !overview.busy() && changed.count() >= 6; }, 60000));
        QCOMPARE(overview.error(), QString());
    }

    // Refusals: the guard first, then the lease; nothing starts and nothing is removed.
    void refusals_data()
    {
        // A non-empty guard text refuses the cleanup with that text; an empty one lets the lease
        // check decide.
        QTest::addColumn<QString>("guard");
        QTest::addColumn<bool>("sharedLease");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("shown"); // in Chinese
        const QString busy = QStringLiteral("Wait for the current operation before clearing downloads");
        const QString busyShown = QString::fromUtf8("请等待当前操作完成后再清除下载内容");
        QTest::newRow("guard") << busy << false << busy << busyShown;
        // Even with a shared lease held, the guard's text is the one reported, because the guard
        // is checked first.
        QTest::newRow("guard before the lease") << busy << true << busy << busyShown;
        QTest::newRow("an install holds the cache") << QString() << true
                                                    << "Wait for the package operation to finish before clearing downloads"
                                                    << QString::fromUtf8("请等待安装包操作完成后再清除下载内容");
    }

    void refusals()
    {
        QFETCH(QString, guard);
        QFETCH(bool, sharedLease);
        QFETCH(QString, error);
        QFETCH(QString, shown);
        QVERIFY(writeBytes(root("cache/downloads/core.ocore"), 4096));
        // The lease is held until the test returns, and so throughout the cleanup attempt.
        const std::shared_ptr<DownloadCacheAccess::Lease> lease = sharedLease ? DownloadCacheAccess::acquireShared() : nullptr;
        StorageOverview overview;
        overview.clearGuard = [guard] { return guard; };
        QSignalSpy changed(&overview, &StorageOverview::changed);
        overview.clearDownloadCache();
        // A refusal emits once, is not busy, and leaves the file in place.
        QCOMPARE(changed.count(), 1);
        QVERIFY(!overview.busy());
        QCOMPARE(overview.error(), error);
        QCOMPARE(shownInChinese(overview.error()), shown);
        QVERIFY(QFileInfo::exists(root("cache/downloads/core.ocore")));
        // The refused cleanup holds nothing.
        if (!sharedLease)
            QVERIFY(DownloadCacheAccess::acquireExclusive());
    }

    // Links in or as the downloads folder stop the cleanup before anything is removed.
    void redirectedCache_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("shown"); // in Chinese
        const QString redirected = QString::fromUtf8("下载缓存包含被重定向的路径");
        const QString notAFolder = QString::fromUtf8("下载缓存不是普通目录");
        QTest::newRow("link inside") << "link inside" << "Download cache contains a redirected path" << redirected;
        QTest::newRow("link deep inside") << "link deep inside" << "Download cache contains a redirected path" << redirected;
        QTest::newRow("downloads is a link") << "downloads is a link" << "Download cache is not an ordinary directory"
                                             << notAFolder;
        QTest::newRow("downloads is a file") << "downloads is a file" << "Download cache is not an ordinary directory"
                                             << notAFolder;
    }

    void redirectedCache()
    {
        QFETCH(QString, layout);
        QFETCH(QString, error);
        QFETCH(QString, shown);
        // A file outside the cache that a followed link would expose to removal.
        QVERIFY(writeBytes(root("precious/save.bin"), 4096));
        if (layout == u"downloads is a link") {
            QVERIFY(QFile::link(root("precious"), root("cache/downloads")));
        } else if (layout == u"downloads is a file") {
            QVERIFY(writeBytes(root("cache/downloads"), 10));
        } else {
            // "a" sorts before "link" and "z" after it, so the later checks cover files on both
            // sides of the link in name order.
            QVERIFY(writeBytes(root("cache/downloads/a/core.ocore"), 4096));
            QVERIFY(writeBytes(root("cache/downloads/z/b.bin"), 4096));
            QVERIFY(QDir().mkpath(root("cache/downloads/z/deep")));
            QVERIFY(QFile::link(root("precious"), layout == u"link inside" ? root("cache/downloads/link")
                                                                           : root("cache/downloads/z/deep/link")));
        }
        StorageOverview overview;
        overview.clearDownloadCache();
        QVERIFY(QTest::qWaitFor([&] { return !overview.busy(); }, 60000));
        QCOMPARE(overview.error(), error);
        QCOMPARE(shownInChinese(overview.error()), shown);
        QVERIFY(QFileInfo::exists(root("precious/save.bin")));
        // Nothing beside the link was removed either, whatever order the cleanup visits entries
        // in.
        if (layout.startsWith("link")) {
            QVERIFY(QFileInfo::exists(root("cache/downloads/a/core.ocore")));
            QVERIFY(QFileInfo::exists(root("cache/downloads/z/b.bin")));
        }
        // A failed cleanup measures nothing and releases the lease.
        QVERIFY(overview.locations().isEmpty());
        // The exclusive lease can be taken again, so the failed cleanup gave it up.
        QVERIFY(DownloadCacheAccess::acquireExclusive());
    }
};

QTEST_MAIN(tst_StorageOverview)
#include "tst_storageoverview.moc"
