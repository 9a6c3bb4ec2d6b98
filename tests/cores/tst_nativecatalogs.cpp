// Native catalogues of a registry-managed core over a real installed library: the entries a
// catalogue updates and those it leaves unrecognised, the verdicts remembered in
// "library/support-status" (read back with the sqlite3 tool), results that arrive for content that
// changed meanwhile, and a store that another process holds locked or that is damaged.
#include "coremanager.h"
#include "coretestsupport.h"
#include "documentstoresupport.h"
#include "installedlibrary.h"
#include "packages/externalcontent.h"
#include "packages/registry.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace orvanel;
using namespace coretest;

namespace {

const QString kUnrecognized =
    QStringLiteral("The installed core did not recognize this content; verify or update the package");

// Holds the document store's write lock from another process, as a second copy of the program
// or a database tool would, until released.
class StoreLock
{
public:
    StoreLock()
    {
        m_process.start("sqlite3", {platform::frontendDatabasePath()});
        m_process.write("BEGIN IMMEDIATE;\nSELECT 'locked';\n");
        while (!m_process.readAllStandardOutput().contains("locked") && m_process.waitForReadyRead(10000)) {
        }
    }
    ~StoreLock() { release(); }

    void release()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.write("COMMIT;\n.quit\n");
        m_process.closeWriteChannel();
        m_process.waitForFinished(10000);
    }

private:
    QProcess m_process;
};

} // namespace

class tst_NativeCatalogs : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<FreshConfigRoot> m_config;
    std::unique_ptr<InstalledLibrary> m_library;
    std::unique_ptr<packages::Registry> m_registry;
    std::unique_ptr<packages::ExternalContent> m_content;
    std::unique_ptr<CoreManager> m_manager;
    std::unique_ptr<FakeRuntime> m_runtime;

    QString path(const QString &relative) const { return m_folder->filePath(relative); }

    std::unique_ptr<CoreManager> makeManager()
    {
        auto manager = std::make_unique<CoreManager>(path("program"), nullptr);
        manager->setRegistry(m_registry.get());
        manager->setExternalContent(m_content.get());
        manager->setCaptureDirectory(path("shots"));
        return manager;
    }

    QString digestOf(const QString &packageId) const
    {
        return InstalledLibrary::sha256sum(m_library->directoryOf(packageId) + "/manifest.json");
    }

    // What the installed core reports about all three packages and the external game.
    QVariantList fullCatalogue() const
    {
        return {entry("igspc.rf4-tw", {{"compatibility", "Playable"}, {"description", "Runs well"},
                                       {"browser", QVariantMap{{"family", "rf4"}, {"choices", QVariantList()}}},
                                       {"gallery", QVariantMap{{"directory", "/core/shots"}, {"prefix", "x-"}}},
                                       {"cardsSupported", true}}),
                entry("igspc.sd2-v101cn", {{"error", "Bad ROM"}, {"compatibility", "Playable"}}),
                entry("igspc.pm3-m100cn"),
                entry("igspc.ext"),
                entry("igspc.nothing-installed")};
    }

private slots:
    void initTestCase() { testSigner(); }

    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_config = std::make_unique<FreshConfigRoot>();
        m_library = std::make_unique<InstalledLibrary>(path("library"));
        m_library->installCore();
        for (const QString &game : {QStringLiteral("rf4_tw"), QStringLiteral("sd2_v101cn"), QStringLiteral("pm3_m100cn")})
            m_library->installGame(game);
        QDir().mkpath(path("media/ext"));
        seedDocument("library/external",
                     {{"games", QJsonObject{{"igspc.ext", QJsonObject{{"gameId", "igspc.ext"}, {"systemId", "igspc"},
                                                                      {"nativeGameId", "ext"}, {"name", "External"},
                                                                      {"workDirectory", path("media/ext")}}}}}});
        m_registry = std::make_unique<packages::Registry>(path("library"));
        m_content = std::make_unique<packages::ExternalContent>(m_registry.get());
        m_manager = makeManager();
        m_runtime = std::make_unique<FakeRuntime>("igspc");
        m_manager->registerRuntime(m_runtime.get());
    }

    void cleanup()
    {
        m_runtime.reset();
        m_manager.reset();
        m_content.reset();
        m_registry.reset();
        m_library.reset();
        m_config.reset();
        testkit::makeFoldersWritable(m_folder->path());
        m_folder.reset();
    }

    void catalogueUpdatesTheInstalledEntries()
    {
        QCOMPARE(gameIds(m_manager->cores().front()),
                 (QStringList{"igspc.pm3-m100cn", "igspc.rf4-tw", "igspc.sd2-v101cn", "igspc.ext"}));
        QVERIFY(m_manager->catalogPending());
        m_runtime->deliver(fullCatalogue());
        QVERIFY(!m_manager->catalogPending());

        const CoreDescriptor &core = m_manager->cores().front();
        // In place, in the library's order; nothing the core made up is added.
        QCOMPARE(gameIds(core), (QStringList{"igspc.pm3-m100cn", "igspc.rf4-tw", "igspc.sd2-v101cn", "igspc.ext"}));
        QVERIFY(!core.mock);

        const GameDescriptor *rf4 = m_manager->findGame("igspc.rf4-tw");
        QCOMPARE(rf4->title, "Game rf4_tw"); // the package's name stays
        QCOMPARE(rf4->region, "Taiwan");
        QCOMPARE(rf4->version, "TW");
        QCOMPARE(rf4->compatibility, "Playable");
        QCOMPARE(rf4->description, "Runs well");
        QCOMPARE(rf4->error, QString());
        QVERIFY(rf4->coreAvailable);
        QVERIFY(rf4->cardsSupported);
        QVERIFY(!rf4->inputSupported);
        QCOMPARE(rf4->browser.value("family"), "rf4");
        QCOMPARE(rf4->gallery, (QVariantMap{{"directory", QUrl::fromLocalFile(path("shots")).toString()}, {"prefix", "x-"}}));
        QCOMPARE(rf4->packageId, "game.rf4-tw");

        const GameDescriptor *sd2 = m_manager->findGame("igspc.sd2-v101cn");
        QCOMPARE(sd2->compatibility, "Unavailable");
        QCOMPARE(sd2->error, "Bad ROM");
        QCOMPARE(sd2->description, "Bad ROM");
        QCOMPARE(sd2->region, "China");
        QCOMPARE(sd2->version, "V101CN");
        // The browser and gallery the library gave it stay when the core sends none.
        QCOMPARE(sd2->gallery.value("prefix"), "igs-raw-sd2_v101cn-");

        const GameDescriptor *ext = m_manager->findGame("igspc.ext");
        QCOMPARE(ext->compatibility, "Installed");
        QCOMPARE(ext->error, QString());

        // Recognised by the catalogue only through an entry of its own.
        m_runtime->deliver({entry("igspc.rf4-tw")});
        const GameDescriptor *pm3 = m_manager->findGame("igspc.pm3-m100cn");
        QVERIFY(!pm3->coreAvailable);
        QCOMPARE(pm3->error, kUnrecognized);
        QCOMPARE(pm3->description, kUnrecognized);
        QCOMPARE(pm3->compatibility, "Unavailable");
        QVERIFY(!m_manager->findGame("igspc.ext")->coreAvailable);
    }

    // The verdicts, keyed by the digests of the core package and of each game package; external
    // content and members of other games stay out of it.
    void supportStatusDocument()
    {
        seedDocument("library/support-status",
                     {{"formatVersion", 1}, {"games", QJsonObject{{"igspc.other", QJsonObject{{"error", "kept"}}}}}});
        m_runtime->deliver({entry("igspc.rf4-tw", {{"compatibility", "Playable"}}),
                            entry("igspc.sd2-v101cn", {{"error", "Bad ROM"}})});
        const QString coreDigest = digestOf("orvanel.igspc");
        const QJsonObject expected{
            {"formatVersion", 1},
            {"games",
             QJsonObject{{"igspc.other", QJsonObject{{"error", "kept"}}},
                         {"igspc.rf4-tw", QJsonObject{{"coreDigest", coreDigest}, {"sourceDigest", digestOf("game.rf4-tw")},
                                                      {"error", ""}, {"compatibility", "Playable"}}},
                         {"igspc.sd2-v101cn", QJsonObject{{"coreDigest", coreDigest}, {"sourceDigest", digestOf("game.sd2-v101cn")},
                                                          {"error", "Bad ROM"}, {"compatibility", "Unavailable"}}},
                         {"igspc.pm3-m100cn", QJsonObject{{"coreDigest", coreDigest}, {"sourceDigest", digestOf("game.pm3-m100cn")},
                                                          {"error", kUnrecognized}, {"compatibility", "Unavailable"}}}}}};
        QCOMPARE(storedDocument("library/support-status"), expected);
        QCOMPARE(sqlite("SELECT count(*) FROM documents WHERE key='library/support-status';"), "1");
    }

    // The next start shows the last verdicts before any core has run.
    void aNewManagerShowsTheVerdictsAtOnce()
    {
        m_runtime->deliver({entry("igspc.rf4-tw", {{"compatibility", "Playable"}}), entry("igspc.sd2-v101cn")});
        const std::unique_ptr<CoreManager> next = makeManager();
        QCOMPARE(next->findGame("igspc.rf4-tw")->compatibility, "Playable");
        QCOMPARE(next->findGame("igspc.sd2-v101cn")->compatibility, "Installed");
        QCOMPARE(next->findGame("igspc.sd2-v101cn")->error, QString());
        // A rejection comes back with its text; only that text keeps the game from being ready.
        const GameDescriptor *pm3 = next->findGame("igspc.pm3-m100cn");
        QCOMPARE(pm3->compatibility, "Unavailable");
        QCOMPARE(pm3->error, kUnrecognized);
        QVERIFY(pm3->coreAvailable);
        QCOMPARE(next->findGame("igspc.ext")->compatibility, "Checking");
    }

    // A result for the content as it was at registration is dropped once a package of the system
    // changed; so is an adopted catalogue at the next rescan.
    void resultsForChangedContentAreDropped()
    {
        m_runtime->deliver({entry("igspc.rf4-tw", {{"compatibility", "Playable"}})});
        QCOMPARE(m_manager->findGame("igspc.rf4-tw")->compatibility, "Playable");

        m_library->installGame("szz_m116cn");
        m_registry->reload();
        QCOMPARE(m_manager->findGame("igspc.rf4-tw")->compatibility, "Playable"); // the stored verdict
        QCOMPARE(m_manager->findGame("igspc.pm3-m100cn")->compatibility, "Unavailable");
        QCOMPARE(m_manager->findGame("igspc.szz-m116cn")->compatibility, "Checking");

        QSignalSpy cores(m_manager.get(), &CoreManager::coresChanged);
        m_runtime->finish("Late failure");
        m_runtime->deliver({entry("igspc.szz-m116cn")});
        QCOMPARE(cores.size(), 0);
        QCOMPARE(m_manager->catalogErrors(), QVariantMap());
        QCOMPARE(m_manager->findGame("igspc.szz-m116cn")->compatibility, "Checking");

        // Registered again by the package side, the runtime's results count again.
        m_manager->registerRuntime(m_runtime.get());
        m_runtime->deliver({entry("igspc.szz-m116cn")});
        QCOMPARE(m_manager->findGame("igspc.szz-m116cn")->compatibility, "Installed");
    }

    // An entry for a game that is not available is ignored, and that game is not marked again.
    void entriesForUnavailableGamesAreIgnored()
    {
        testkit::makeFoldersWritable(path("library"));
        QVERIFY(QFile::remove(m_library->directoryOf("game.sd2-v101cn") + "/manifest.json"));
        m_manager->rescan();
        m_runtime->deliver({entry("igspc.sd2-v101cn", {{"compatibility", "Playable"}}), entry("igspc.rf4-tw"),
                            entry("igspc.pm3-m100cn"), entry("igspc.ext")});
        const GameDescriptor *sd2 = m_manager->findGame("igspc.sd2-v101cn");
        QCOMPARE(sd2->error, "Game package files missing");
        QCOMPARE(sd2->compatibility, "Installed");
        QVERIFY(!sd2->coreAvailable);
    }

    // Another process holds the store's write lock: the warning is logged, the catalogue's results
    // stand, and nothing stored is lost.
    void lockedStore()
    {
        m_runtime->deliver({entry("igspc.rf4-tw", {{"compatibility", "Playable"}}), entry("igspc.sd2-v101cn")});
        const QJsonObject before = storedDocument("library/support-status");
        {
            StoreLock lock;
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not save core support status: .*locked"));
            m_runtime->deliver({entry("igspc.rf4-tw", {{"compatibility", "Perfect"}})});
            QCOMPARE(m_manager->findGame("igspc.rf4-tw")->compatibility, "Perfect");
            QCOMPARE(m_manager->findGame("igspc.sd2-v101cn")->error, kUnrecognized);
        }
        QCOMPARE(storedDocument("library/support-status"), before);
        m_runtime->deliver({entry("igspc.rf4-tw", {{"compatibility", "Perfect"}})});
        const QJsonObject games = storedDocument("library/support-status").value("games").toObject();
        QCOMPARE(games.value("igspc.rf4-tw").toObject().value("compatibility"), "Perfect");
    }

    // A damaged document reads as empty and is never overwritten.
    void damagedSupportStatus()
    {
        seedDocument("library/support-status", {});
        sqlite("UPDATE documents SET payload='{not json' WHERE key='library/support-status';");
        m_manager->rescan();
        QCOMPARE(m_manager->findGame("igspc.rf4-tw")->compatibility, "Checking");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not save core support status: "));
        m_runtime->deliver({entry("igspc.rf4-tw", {{"compatibility", "Playable"}})});
        QCOMPARE(m_manager->findGame("igspc.rf4-tw")->compatibility, "Playable");
        QCOMPARE(sqlite("SELECT payload FROM documents WHERE key='library/support-status';"), "{not json");
    }

    // A catalogue for a library core that is not installed is kept but changes nothing.
    void catalogueForACoreThatIsNotInstalled()
    {
        QSignalSpy cores(m_manager.get(), &CoreManager::coresChanged);
        m_manager->useNativeSystem("konami-viper", {entry("konami-viper.p911j")});
        QCOMPARE(cores.size(), 0);
        QVERIFY(m_manager->findCoreForSystem("konami-viper")->games.isEmpty());
        QVERIFY(!storedDocument("library/support-status").value("games").toObject().contains("konami-viper.p911j"));
    }
};

QTEST_GUILESS_MAIN(tst_NativeCatalogs)
#include "tst_nativecatalogs.moc"
