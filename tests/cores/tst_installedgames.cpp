// The core manager with a package registry, over a real library installed in a temporary folder:
// the core slots, one entry per game package and per piece of external content with its install
// state, the game's own information, banner and gallery.
#include "coremanager.h"
#include "coretestsupport.h"
#include "documentstoresupport.h"
#include "installedlibrary.h"
#include "packages/externalcontent.h"
#include "packages/registry.h"
#include "platform/storageroots.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace orvanel;
using namespace coretest;

namespace {

// Error text a package or external entry carries while no current verdict applies; the table rows
// below compare it as a prefix, and externalContent compares it exactly.
const QString kChecking = QStringLiteral("Checking with installed core");

// What a test does to the library before the manager reads it.
enum class Situation {
    // Each value names one change that gamePackageStates makes between installing and building the
    // manager; CoreNotInstalled skips the core install, NoStatus and NoStatusCatalogueError leave
    // the library untouched, and the latter sets a catalogue error once the manager exists.
    CoreNotInstalled,
    CoreFilesMissing,
    GameDoesNotFitTheCore,
    PackageFolderRedirected,
    ManifestMissing,
    StatusCurrent,
    StatusCurrentWithoutCompatibility,
    StatusOfAnotherCore,
    StatusOfAnotherGamePackage,
    NoStatus,
    NoStatusCatalogueError,
};

} // namespace

// Registering the enum with the meta-type system is what lets addColumn<Situation> and QFETCH
// carry it as a data column.
Q_DECLARE_METATYPE(Situation)

class tst_InstalledGames : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    // Like the folder and the library, it is rebuilt by init for every test function and dropped
    // by cleanup, so no test sees another's state.
    std::unique_ptr<FreshConfigRoot> m_config;
    std::unique_ptr<InstalledLibrary> m_library;

    // Resolves a name inside the per-test temporary folder; path("library") is the root every
    // Registry here is built on.
    QString path(const QString &relative) const { return m_folder->filePath(relative); }

    // Builds a manager whose program folder holds the folder core that init wrote, with the
    // registry attached; coreSlots checks that neither folder core is then found.
    std::unique_ptr<CoreManager> makeManager(packages::Registry &registry)
    {
        auto manager = std::make_unique<CoreManager>(path("program"), nullptr);
        manager->setRegistry(&registry);
        return manager;
    }

    // A verdict as the core manager would have stored it for the installed packages.
    void storeVerdict(const QString &gameId, const QJsonValue &coreDigest, const QJsonValue &sourceDigest,
                      const QJsonObject &more)
    {
        // Starts from the extra fields, so the two digests inserted next win over any key of the
        // same name in more.
        QJsonObject verdict = more;
        verdict.insert("coreDigest", coreDigest);
        verdict.insert("sourceDigest", sourceDigest);
        // Writes a whole document holding only this one game, so each call replaces any earlier
        // verdicts rather than adding to them.
        seedDocument("library/support-status", {{"formatVersion", 1}, {"games", QJsonObject{{gameId, verdict}}}});
    }

private slots:
    void initTestCase() { testSigner(); }

    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_config = std::make_unique<FreshConfigRoot>();
        // The library lives under the temporary folder, so removing m_folder in cleanup removes
        // everything installed.
        m_library = std::make_unique<InstalledLibrary>(path("library"));
        // Folder cores that must never be read while a registry is attached.
        writeFolderCore(path("program/cores/dev"), "dev.core", "igspc");
        // A second folder core, reachable only through ORVANEL_CORE_PATH set on the next line;
        // both name the igspc system, the same as the installed core.
        writeFolderCore(path("extra/dev"), "dev.extra", "igspc");
        qputenv("ORVANEL_CORE_PATH", path("extra").toUtf8());
    }

    void cleanup()
    {
        // Unset here so the variable cannot reach the next test, whose init sets it again.
        qunsetenv("ORVANEL_CORE_PATH");
        m_library.reset();
        m_config.reset();
        // The folders are made writable before QTemporaryDir deletes them, as the tests themselves
        // do before removing or renaming installed files.
        testkit::makeFoldersWritable(m_folder->path());
        m_folder.reset();
    }

    // The registry's digests are those of the installed manifests, as sha256sum sees them.
    void registryDigests()
    {
        // Called without arguments, installCore yields the package orvanel.igspc, as the ids in
        // the loop show.
        m_library->installCore();
        m_library->installGame("rf4_tw");
        for (const QString &id : {QStringLiteral("orvanel.igspc"), QStringLiteral("game.rf4-tw")}) {
            const QString manifest = m_library->directoryOf(id) + "/manifest.json";
            // The registry record's manifestDigest must equal the manifest file's SHA-256;
            // gamePackageStates uses these digests as the key a stored verdict must match.
            QCOMPARE(m_library->record(id).value("manifestDigest").toString(), InstalledLibrary::sha256sum(manifest));
        }
    }

    void coreSlots_data()
    {
        // Empty leaves the core whole; "remove input" deletes bin/input; "redirect" moves the
        // package folder and leaves a symlink at the old path; "uninstalled" never installs it.
        QTest::addColumn<QString>("damage"); // what happens to the installed core
        QTest::addColumn<QString>("status");
        // Marks rows whose core is registered; core.installed is expected only when the row is
        // also undamaged.
        QTest::addColumn<bool>("installed");
        QTest::newRow("installed") << "" << "Installed" << true;
        QTest::newRow("input program missing") << "remove input" << "Core files missing" << true;
        // Compared as a prefix, because the message continues with a path.
        QTest::newRow("package folder redirected") << "redirect" << "Redirected library path: " << false;
        QTest::newRow("not installed") << "uninstalled" << "Core not installed" << false;
    }

    void coreSlots()
    {
        QFETCH(QString, damage);
        QFETCH(QString, status);
        QFETCH(bool, installed);
        if (damage != "uninstalled")
            m_library->installCore("igspc", "1.4.0");
        // The registry is built before the damage, so it still records the core, while the
        // manager, built later, meets the damaged files.
        packages::Registry registry(path("library"));
        // Looked up before the rename, so for "redirect" it names the path where the symlink ends
        // up.
        const QString directory = damage == "uninstalled" ? QString() : m_library->directoryOf("orvanel.igspc");
        testkit::makeFoldersWritable(path("library"));
        if (damage == "remove input")
            QVERIFY(QFile::remove(directory + "/bin/input"));
        if (damage == "redirect") {
            QVERIFY(QDir().rename(directory, path("moved")));
            QVERIFY(QFile::link(path("moved"), directory));
        }

        const std::unique_ptr<CoreManager> manager = makeManager(registry);
        // Exactly two slots in every row, igspc first, viper second; neither folder core adds or
        // replaces one.
        QCOMPARE(coreIds(*manager), (QStringList{"orvanel.igspc", "orvanel.viper"}));
        const CoreDescriptor &core = manager->cores().front();
        QVERIFY(core.system.status.startsWith(status));
        // Only an undamaged install counts: "remove input" has installed true but expects
        // core.installed false.
        QCOMPARE(core.installed, installed && damage.isEmpty());
        QVERIFY(core.managed);
        QVERIFY(!core.mock);
        QVERIFY(core.games.isEmpty());    // the sample games are gone
        QVERIFY(core.settings.isEmpty());
        QCOMPARE(core.name, "Orvanel IGS PC"); // the built-in descriptor's own name stays
        // With nothing registered the package id stays empty, while a redirected core keeps its id
        // though it is not installed.
        QCOMPARE(core.packageId, installed || damage == "redirect" ? "orvanel.igspc" : "");
        // Paths are checked only where the package folder is read in place; with bin/input removed
        // its path is still reported.
        if (damage.isEmpty() || damage == "remove input") {
            QCOMPARE(core.version, "1.4.0");
            QCOMPARE(core.packageDirectory, directory);
            // Every path is derived from the package folder: both executables and the runtime
            // directory sit under bin.
            QCOMPARE(core.executable, directory + "/bin/runtime");
            QCOMPARE(core.inputExecutable, directory + "/bin/input");
            QCOMPARE(core.runtimeDirectory, directory + "/bin");
        }
        // The slot of a system without a core package.
        const CoreDescriptor &viper = manager->cores().back();
        QCOMPARE(viper.system.status, "Core not installed");
        QVERIFY(!viper.installed);
        QCOMPARE(viper.version, QString());
        QCOMPARE(viper.executable, QString());
        // Lookups by the folder cores' ids fail, showing that neither program/cores nor
        // ORVANEL_CORE_PATH was scanned.
        QVERIFY(!manager->findCore("dev.core"));
        QVERIFY(!manager->findCore("dev.extra"));
    }

    // Every row of the install states of a game package, tested in this order: a later row that
    // applies replaces the error of an earlier one.
    void gamePackageStates_data()
    {
        QTest::addColumn<Situation>("situation");
        QTest::addColumn<QString>("compatibility");
        QTest::addColumn<QString>("error"); // a prefix
        // Expected coreAvailable: false for each package or core problem, true for every verdict
        // row, even one whose verdict says Unavailable.
        QTest::addColumn<bool>("available");
        QTest::newRow("core not installed") << Situation::CoreNotInstalled << "Core not installed" << "Core not installed" << false;
        // With the runtime file gone, compatibility reads "Core not installed", while the error
        // names the missing files.
        QTest::newRow("core files missing") << Situation::CoreFilesMissing << "Core not installed" << "Core files missing" << false;
        // Produced by the manifest's requires.minCoreVersion of 9.0.0, set in the install
        // callback.
        QTest::newRow("game does not fit the core") << Situation::GameDoesNotFitTheCore << "Installed"
                                                    << "This game requires a newer core" << false;
        QTest::newRow("package folder redirected") << Situation::PackageFolderRedirected << "Installed"
                                                   << "Redirected library path: objects/game.rf4-tw/" << false;
        QTest::newRow("manifest missing") << Situation::ManifestMissing << "Installed" << "Game package files missing" << false;
        // A verdict whose coreDigest and sourceDigest both match the installed manifests is shown
        // as stored.
        QTest::newRow("current verdict") << Situation::StatusCurrent << "Unavailable" << "Bad dump" << true;
        QTest::newRow("current verdict without compatibility") << Situation::StatusCurrentWithoutCompatibility
                                                               << "Installed" << "" << true;
        // A verdict is ignored when either digest differs, leaving the entry at "Checking".
        QTest::newRow("verdict of another core") << Situation::StatusOfAnotherCore << "Checking" << kChecking << true;
        QTest::newRow("verdict of another game package") << Situation::StatusOfAnotherGamePackage << "Checking"
                                                         << kChecking << true;
        QTest::newRow("no verdict") << Situation::NoStatus << "Checking" << kChecking << true;
        // With no verdict, a catalogue error for the system replaces kChecking with its own text
        // and makes the entry Unavailable, yet the entry stays available.
        QTest::newRow("no verdict, catalogue error") << Situation::NoStatusCatalogueError << "Unavailable"
                                                     << "Core crashed" << true;
    }

    void gamePackageStates()
    {
        QFETCH(Situation, situation);
        QFETCH(QString, compatibility);
        QFETCH(QString, error);
        QFETCH(bool, available);

        // Every row but CoreNotInstalled installs the core; the game package is installed in every
        // row.
        if (situation != Situation::CoreNotInstalled)
            m_library->installCore();
        // The callback edits the manifest before it is written, so the requirement is part of the
        // manifest whose digest the registry records.
        m_library->installGame("rf4_tw", "igspc", [&](QJsonObject &manifest) {
            if (situation == Situation::GameDoesNotFitTheCore)
                manifest.insert("requires", QJsonObject{{"minCoreVersion", "9.0.0"}});
        });
        // Built before the switch, so its records describe the library as installed, before any
        // file is removed or verdict stored.
        packages::Registry registry(path("library"));
        testkit::makeFoldersWritable(path("library"));
        const QString game = m_library->directoryOf("game.rf4-tw");
        // These record digests are what a stored verdict's coreDigest and sourceDigest must equal
        // to count as current.
        const QJsonValue coreDigest = m_library->record("orvanel.igspc").value("manifestDigest");
        const QJsonValue gameDigest = m_library->record("game.rf4-tw").value("manifestDigest");
        switch (situation) {
        case Situation::CoreFilesMissing:
            QVERIFY(QFile::remove(m_library->directoryOf("orvanel.igspc") + "/bin/runtime"));
            break;
        case Situation::PackageFolderRedirected:
            QVERIFY(QDir().rename(game, path("moved")));
            QVERIFY(QFile::link(path("moved"), game));
            break;
        case Situation::ManifestMissing:
            QVERIFY(QFile::remove(game + "/manifest.json"));
            break;
        case Situation::StatusCurrent:
            storeVerdict("igspc.rf4-tw", coreDigest, gameDigest, {{"error", "Bad dump"}, {"compatibility", "Unavailable"}});
            break;
        case Situation::StatusCurrentWithoutCompatibility:
            storeVerdict("igspc.rf4-tw", coreDigest, gameDigest, {{"compatibility", 3}});
            break;
        case Situation::StatusOfAnotherCore:
            // 64 characters, the length of a hex SHA-256 digest, yet matching no installed
            // manifest.
            storeVerdict("igspc.rf4-tw", QString(64, 'a'), gameDigest, {{"error", "Old"}});
            break;
        case Situation::StatusOfAnotherGamePackage:
            // A null sourceDigest matches no game package.
            storeVerdict("igspc.rf4-tw", coreDigest, QJsonValue(), {{"error", "Old"}});
            break;
        default:
            break;
        }

        const std::unique_ptr<CoreManager> manager = makeManager(registry);
        // Set after construction; the lookup on the next line reflects it without a rescan.
        if (situation == Situation::NoStatusCatalogueError)
            manager->setCatalogError("igspc", "Core crashed");
        // The entry id is the system id plus the package's game name with underscores turned into
        // hyphens: rf4_tw becomes igspc.rf4-tw.
        const GameDescriptor *entry = manager->findGame("igspc.rf4-tw");
        QVERIFY(entry);
        QCOMPARE(entry->compatibility, compatibility);
        // An empty expected error is compared exactly, since every string starts with an empty
        // prefix.
        if (error.isEmpty())
            QCOMPARE(entry->error, QString());
        else
            QVERIFY2(entry->error.startsWith(error), qPrintable(entry->error));
        QCOMPARE(entry->coreAvailable, available);
        QVERIFY(entry->managed);
        // A package error leaves no gallery; every other row has one.
        QCOMPARE(entry->gallery.isEmpty(), situation == Situation::PackageFolderRedirected);
    }

    // What an installed package gives its entry.
    void gamePackageEntry()
    {
        m_library->installCore();
        // Installed as info/game.json and named by presentation.fallback; the entry's information
        // must equal this object unchanged, locales included.
        const QJsonObject information{{"summary", "Our own words"},
                                      {"locales", QJsonObject{{"zh-CN", QJsonObject{{"summary", "自己的话"}}}}}};
        m_library->installGame(
            "rf4_tw", "igspc",
            [](QJsonObject &manifest) {
                manifest.insert("region", "Taiwan");
                manifest.insert("softwareRevision", "M102TW");
                manifest.insert("titleId", "rf4");
                // focalY 0.25 becomes bannerFocalY; sd2, which gives none, gets 0.5.
                manifest.insert("presentation",
                                QJsonObject{{"fallback", "info/game.json"}, {"banner", "art/banner.png"}, {"focalY", 0.25}});
            },
            {{"info/game.json", testkit::compact(information)}, {"art/banner.png", "PNG"}});
        m_library->installGame("sd2_v101cn", "igspc", [](QJsonObject &manifest) {
            manifest.insert("presentation", QJsonObject{{"banner", "art/banner.png"}});
        }, {{"art/banner.png", "PNG"}});
        packages::Registry registry(path("library"));
        const std::unique_ptr<CoreManager> manager = makeManager(registry);
        // The gallery's directory is the file URL of this folder.
        manager->setCaptureDirectory(path("shots"));

        const QString directory = m_library->directoryOf("game.rf4-tw");
        const GameDescriptor *rf4 = manager->findGame("igspc.rf4-tw");
        QVERIFY(rf4);
        QCOMPARE(rf4->title, "Game rf4_tw");
        QCOMPARE(rf4->nativeGameId, "rf4_tw");
        QCOMPARE(rf4->region, "Taiwan");
        // The version comes from softwareRevision, and the region from region.
        QCOMPARE(rf4->version, "M102TW");
        QCOMPARE(rf4->packageId, "game.rf4-tw");
        QCOMPARE(rf4->packageVersion, QString()); // game packages carry no version of their own
        QCOMPARE(rf4->contentPath, directory);
        QCOMPARE(rf4->systemName, "IGS PC");
        QCOMPARE(rf4->coreId, "orvanel.igspc");
        // The family comes from titleId, and the title is the package's name.
        QCOMPARE(rf4->browser, (QVariantMap{{"family", "rf4"}, {"title", "Game rf4_tw"}}));
        QCOMPARE(rf4->information, information.toVariantMap());
        QCOMPARE(rf4->banner, QUrl::fromLocalFile(directory + "/art/banner.png").toString());
        QCOMPARE(rf4->bannerFocalY, 0.25);
        QCOMPARE(rf4->gallery, (QVariantMap{{"directory", QUrl::fromLocalFile(path("shots")).toString()},
                                            {"prefix", "igs-raw-rf4_tw-"},
                                            {"hotkey", "F12"}}));
        const GameDescriptor *sd2 = manager->findGame("igspc.sd2-v101cn");
        QCOMPARE(sd2->bannerFocalY, 0.5);
        QCOMPARE(sd2->information, QVariantMap());

        // The game's own information is what the pages show, in the language asked for.
        QCOMPARE(manager->informationForGame(*rf4).value("summary"), "Our own words");
        // Neither manufacturer nor year is in the package's information, which holds only summary
        // and locales, so informationForGame adds them from elsewhere.
        QCOMPARE(manager->informationForGame(*rf4).value("manufacturer"), "IGS");
        QCOMPARE(manager->informationForGame(*rf4).value("year"), 2003);

        // Without a capture folder, the default one.
        manager->setCaptureDirectory(QString());
        // Clearing the capture folder takes effect at the next lookup, which now reports
        // platform::capturesRoot as a file URL.
        QCOMPARE(manager->findGame("igspc.rf4-tw")->gallery.value("directory"),
                 QUrl::fromLocalFile(platform::capturesRoot()).toString());
    }

    void galleryPrefixes_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("prefix");
        // The prefix is a word chosen per system ("igs" for igspc, "viper" for konami-viper), then
        // "-raw-", the native game id and a hyphen.
        QTest::newRow("igspc") << "igspc" << "igs-raw-game_x-";
        QTest::newRow("konami-viper") << "konami-viper" << "viper-raw-game_x-";
    }

    void galleryPrefixes()
    {
        QFETCH(QString, system);
        QFETCH(QString, prefix);
        m_library->installCore(system);
        m_library->installGame("game_x", system);
        packages::Registry registry(path("library"));
        const std::unique_ptr<CoreManager> manager = makeManager(registry);
        // The native id game_x gives the entry id system plus ".game-x".
        const GameDescriptor *game = manager->findGame(system + ".game-x");
        QVERIFY(game);
        QCOMPARE(game->gallery.value("prefix"), prefix);
    }

    // External content: listed only for an installed core, never over an installed package of
    // the same game, and always waiting for the core's own catalogue.
    void externalContent()
    {
        // Both cores are installed, so the viper record is listed; sega-nu has no core and no
        // slot, and its record is dropped.
        m_library->installCore("igspc");
        m_library->installCore("konami-viper");
        m_library->installGame("rf4_tw");
        // The igspc location is a folder and the viper one a file; media/missing is never created,
        // so igspc.gone points nowhere.
        QDir().mkpath(path("media/igs-folder"));
        QVERIFY(writeFile(path("media/viper.chd"), "image"));
        // igspc records carry their location as workDirectory, the others as media; both end up as
        // contentPath.
        const auto record = [](const QString &gameId, const QString &system, const QString &location) {
            return QJsonObject{{"gameId", gameId}, {"systemId", system}, {"nativeGameId", "n-" + gameId},
                               {"name", "External " + gameId}, {"family", "fam"}, {"mediaKey", "key-" + gameId},
                               {system == "igspc" ? "workDirectory" : "media", location}};
        };
        // igspc.rf4-tw has the id of the installed rf4_tw package, and the package's entry is kept
        // instead, as its packageId shows.
        seedDocument("library/external",
                     {{"games", QJsonObject{{"igspc.ext-one", record("igspc.ext-one", "igspc", path("media/igs-folder"))},
                                            {"igspc.rf4-tw", record("igspc.rf4-tw", "igspc", path("media/igs-folder"))},
                                            {"igspc.gone", record("igspc.gone", "igspc", path("media/missing"))},
                                            {"konami-viper.ext", record("konami-viper.ext", "konami-viper", path("media/viper.chd"))},
                                            {"sega-nu.ext", record("sega-nu.ext", "sega-nu", path("media/viper.chd"))}}}});
        // A stored verdict does not apply to external content.
        seedDocument("library/support-status",
                     {{"games", QJsonObject{{"igspc.ext-one", QJsonObject{{"error", ""}, {"compatibility", "Perfect"}}}}}});

        packages::Registry registry(path("library"));
        packages::ExternalContent content(&registry);
        const std::unique_ptr<CoreManager> manager = makeManager(registry);
        manager->setExternalContent(&content);

        // Package entries come first, then external records; the duplicate rf4-tw record appears
        // only once.
        QCOMPARE(gameIds(manager->cores().front()), (QStringList{"igspc.rf4-tw", "igspc.ext-one", "igspc.gone"}));
        QCOMPARE(manager->findGame("igspc.rf4-tw")->packageId, "game.rf4-tw");
        const GameDescriptor *one = manager->findGame("igspc.ext-one");
        QCOMPARE(one->compatibility, "Checking");
        QCOMPARE(one->error, kChecking);
        QVERIFY(one->coreAvailable);
        QVERIFY(one->managed);
        QCOMPARE(one->contentPath, path("media/igs-folder"));
        QCOMPARE(one->nativeGameId, "n-igspc.ext-one");
        QCOMPARE(one->browser, (QVariantMap{{"family", "fam"}, {"title", "External igspc.ext-one"},
                                            {"mediaKey", "key-igspc.ext-one"}}));
        // External entries get no gallery and no package id.
        QCOMPARE(one->gallery, QVariantMap());
        QCOMPARE(one->packageId, QString());
        const GameDescriptor *gone = manager->findGame("igspc.gone");
        // A missing location makes the entry Unavailable with coreAvailable false and a fixed
        // message.
        QCOMPARE(gone->compatibility, "Unavailable");
        QCOMPARE(gone->error, "External content is unavailable; locate it again");
        QVERIFY(!gone->coreAvailable);
        QCOMPARE(manager->findGame("konami-viper.ext")->contentPath, path("media/viper.chd"));
        QVERIFY(!manager->findGame("sega-nu.ext"));

        // A catalogue error replaces "Checking" on present external content, but the missing one
        // keeps its own message.
        manager->setCatalogError("igspc", "Validation failed");
        QCOMPARE(manager->findGame("igspc.ext-one")->compatibility, "Unavailable");
        QCOMPARE(manager->findGame("igspc.ext-one")->error, "Validation failed");
        QCOMPARE(manager->findGame("igspc.gone")->error, "External content is unavailable; locate it again");
    }

    // External content of a system whose core is not installed is not listed, while its game
    // packages are, as "Core not installed".
    void externalContentWithoutACore()
    {
        // No core is installed here, only the game package.
        m_library->installGame("rf4_tw");
        QDir().mkpath(path("media/igs-folder"));
        seedDocument("library/external",
                     {{"games", QJsonObject{{"igspc.ext", QJsonObject{{"gameId", "igspc.ext"}, {"systemId", "igspc"},
                                                                       {"workDirectory", path("media/igs-folder")}}}}}});
        packages::Registry registry(path("library"));
        packages::ExternalContent content(&registry);
        const std::unique_ptr<CoreManager> manager = makeManager(registry);
        manager->setExternalContent(&content);
        // The igspc slot exists without its core and lists the package but not the external
        // igspc.ext.
        QCOMPARE(gameIds(manager->cores().front()), QStringList{"igspc.rf4-tw"});
        QCOMPARE(manager->findGame("igspc.rf4-tw")->compatibility, "Core not installed");
    }

    // A catalogue error stays while the system's content is unchanged and goes at the first
    // rescan after a package of that system is installed.
    void catalogueErrorFollowsTheInstalledContent()
    {
        m_library->installCore();
        packages::Registry registry(path("library"));
        const std::unique_ptr<CoreManager> manager = makeManager(registry);
        // JSON text with the system's external list and a map of installed package ids; with only
        // the core installed the map holds orvanel.igspc.
        const QByteArray before = manager->installedContentKey("igspc");
        QVERIFY(before.startsWith("{\"external\":[],\"installed\":{\"orvanel.igspc\":"));
        manager->setCatalogError("igspc", "Broken");
        // Rescanning with unchanged content keeps the error.
        manager->rescan();
        QCOMPARE(manager->catalogErrors(), (QVariantMap{{"igspc", "Broken"}}));

        m_library->installGame("rf4_tw");
        // The reload changes the registry, the manager rescans, the key for igspc differs, and the
        // error is cleared.
        registry.reload(); // the registry's change makes the manager rescan
        QVERIFY(manager->installedContentKey("igspc") != before);
        QCOMPARE(manager->catalogErrors(), QVariantMap());
        // A system with nothing installed keeps the empty key, unaffected by the igspc change.
        QCOMPARE(manager->installedContentKey("konami-viper"), QByteArray("{\"external\":[],\"installed\":{}}"));
    }
};

// Runs the test object under QCoreApplication, with no GUI application.
QTEST_GUILESS_MAIN(tst_InstalledGames)
#include "tst_installedgames.moc"
