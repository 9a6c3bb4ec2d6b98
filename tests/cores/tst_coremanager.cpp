// The core manager without a package registry: the sample cores, the folder cores from their three
// places, the lookups and the QML surface, runtimes and the catalogue state of each system.
#include "coremanager.h"
#include "coretestsupport.h"
#include "coretexts.h"
#include "packages/registry.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

using namespace orvanel;
using namespace coretest;

// Each test gets a new temporary folder from init(), and environment variables point the core data
// root and the config root into it. A manager made here therefore reads only the folders a test
// wrote, plus the compiled-in sample cores.
class tst_CoreManager : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;

    // Resolves a name inside the current test's temporary folder. It works only between init() and
    // cleanup(), because m_folder is reset to null in cleanup().
    QString path(const QString &relative) const { return m_folder->filePath(relative); }

    // The manager with the temporary folder standing for the program's folder.
    std::unique_ptr<CoreManager> makeManager() { return std::make_unique<CoreManager>(path("program"), nullptr); }

    // Records every coresChanged ("cores") and catalogStateChanged ("state") in order.
    static QStringList *recordSignals(CoreManager &manager, QStringList &log)
    {
        // The log is captured by reference, so it must stay alive for as long as the manager can
        // emit. The manager is the context object, so both connections last exactly as long as the
        // manager.
        connect(&manager, &CoreManager::coresChanged, &manager, [&log] { log << "cores"; });
        connect(&manager, &CoreManager::catalogStateChanged, &manager, [&log] { log << "state"; });
        // The returned address serves only for chaining; the one caller in this file ignores it.
        return &log;
    }

private slots:
    // The "program" subfolder plays the program's folder for makeManager, "data" the core data
    // root and "config" the config root. ORVANEL_CORE_PATH is unset, so only tests that set it
    // themselves see extra folders.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        QDir().mkpath(path("program"));
        qputenv("ORVANEL_CORE_DATA_ROOT", path("data").toUtf8());
        qputenv("ORVANEL_CONFIG_ROOT", path("config").toUtf8());
        qunsetenv("ORVANEL_CORE_PATH");
    }

    // The variables are cleared before the folder is removed, so no later test inherits paths into
    // a deleted folder.
    void cleanup()
    {
        qunsetenv("ORVANEL_CORE_DATA_ROOT");
        qunsetenv("ORVANEL_CONFIG_ROOT");
        qunsetenv("ORVANEL_CORE_PATH");
        m_folder.reset();
    }

    // The sample cores come from the compiled-in resources before any QML engine exists (this test
    // runs without one) and hold what their tables say.
    void sampleCores()
    {
        // Only the two compiled-in samples appear, because the fresh program folder holds no cores
        // and ORVANEL_CORE_PATH is unset. settingsCores is empty because sample cores are not
        // listed there, as folderCoreReplacesASampleCoreInPlace shows for a non-sample core.
        const std::unique_ptr<CoreManager> manager = makeManager();
        QCOMPARE(coreIds(*manager), (QStringList{"orvanel.igspc", "orvanel.viper"}));
        QCOMPARE(manager->coreCount(), 2);
        QCOMPARE(manager->settingsCores(), QVariantList());
        qsizetype games = 0, settings = 0, panels = 0;
        // The totals span both samples: 5 games, 8 settings and 7 panels. Checks elsewhere in this
        // file split them as 3 games, 4 settings and 3 panels in the first core, and 2, 4 and 4 in
        // the second.
        for (const CoreDescriptor &core : manager->cores()) {
            games += core.games.size();
            settings += core.settings.size();
            panels += core.developerPanels.size();
            QVERIFY(core.mock);
            QVERIFY(core.installed);
            QCOMPARE(core.version, "0.1.0-mock");
            QCOMPARE(core.system.status, "Core Ready");
        }
        QCOMPARE(games, 5);
        QCOMPARE(settings, 8);
        QCOMPARE(panels, 7);

        const CoreDescriptor *igs = manager->findCore("orvanel.igspc");
        QCOMPARE(igs->system.manufacturer, "International Games System");
        QCOMPARE(igs->system.security, "IGS027A / IGS036A");
        QCOMPARE(igs->system.coreName, "Orvanel IGS PC");
        QCOMPARE(gameIds(*igs), (QStringList{"igspc.rf5-m102cn", "igspc.rf4-e201cn", "igspc.pm2008-m203cn"}));
        const GameDescriptor &rf5 = igs->games.front();
        QCOMPARE(rf5.title, "Rock Fever 5");
        QCOMPARE(rf5.version, "M102CN");
        QCOMPARE(rf5.compatibility, "Playable");
        QCOMPARE(rf5.bootFiles.size(), 3);
        // The third boot file is compared as a whole aggregate in BootFileSpec's field order, so a
        // field added to or reordered in that type has to be reflected in this initializer.
        QCOMPARE(rf5.bootFiles[2], (BootFileSpec{"internal-rom", "IGS036A internal ROM", "Security", true, "sha256",
                                                 "advisory", {}, true}));
        QCOMPARE(igs->settings[2].key, "audio.ossGain");
        QCOMPARE(igs->settings[2].maximum, QVariant(400));
        QCOMPARE(igs->settings[2].step, QVariant(5));
        QCOMPARE(igs->settings[2].scopes, (QStringList{"system", "game"}));
        QCOMPARE(igs->developerPanels[1],
                 (DeveloperPanel{"igs.asic", "Security ASIC", "I/O", "keyValue", "device.igs_asic.inspect.v1",
                                 "IGS027A/IGS036A state."}));

        // A system id finds the core that serves it; here that is the second sample.
        const CoreDescriptor *viper = manager->findCoreForSystem("konami-viper");
        QCOMPARE(viper->id, "orvanel.viper");
        QCOMPARE(viper->games[1].compatibility, "In Game");
        // The last boot file of the second sample's first game is optional, so a sample can list a
        // file that a game boots without.
        QCOMPARE(viper->games[0].bootFiles.last().role, "NvramSeed");
        QVERIFY(!viper->games[0].bootFiles.last().required);
        QCOMPARE(viper->settings[1].defaultValue, QVariant(false));
        QVERIFY(viper->settings[1].advanced);
        QCOMPARE(viper->developerPanels.last().service, "io.jvs.log.v1");
    }

    // Folder cores from beside the program, the core data root and "ORVANEL_CORE_PATH" (";" with
    // empty parts dropped), each canonical folder once, subfolders in name order; a later core of an
    // id takes the earlier one's place.
    void folderCores()
    {
        // Three copies of "dev.shared" (program, data root, "second") and three of "dev.order"
        // ("first/a-core", "first/b-core", "second/order") exercise replacement. The last one
        // scanned wins, and the scan order is the program folder, then the data root, then each
        // ORVANEL_CORE_PATH entry.
        writeFolderCore(path("program/cores/one"), "dev.one", "igspc");
        writeFolderCore(path("program/cores/shared"), "dev.shared", "igspc", {"igspc.from-program"});
        writeFolderCore(path("data/two"), "dev.two", "konami-viper");
        writeFolderCore(path("data/shared"), "dev.shared", "igspc", {"igspc.from-data"});
        writeFolderCore(path("first/b-core"), "dev.order", "igspc", {"igspc.b"});
        writeFolderCore(path("first/a-core"), "dev.order", "igspc", {"igspc.a"});
        writeFolderCore(path("first/three"), "dev.three", "igspc");
        writeFolderCore(path("second/shared"), "dev.shared", "igspc", {"igspc.from-second"});
        writeFolderCore(path("second/order"), "dev.order", "igspc", {"igspc.second"});
        // This folder has no core.json, so it adds no core and is simply passed over.
        QDir().mkpath(path("first/no-manifest"));
        // A symbolic link to "first"; its canonical path equals that of "first", which is what
        // makes the later entry a repeat.
        QVERIFY(QFile::link(path("first"), path("first-link")));
        // "first" again through a link, after "second": scanned once, so "second" keeps winning.
        qputenv("ORVANEL_CORE_PATH", (path("first") + ";;" + path("second") + ";" + path("first-link") + ";"
                                      + path("missing") + ";")
                                         .toUtf8());

        // Samples come first, then each new id in the place where it was first seen. A replacing
        // core keeps the earlier position, so "dev.shared" sits right after "dev.one" even though
        // the winning copy comes from "second". The empty list entries and the missing folder add
        // nothing.
        const std::unique_ptr<CoreManager> manager = makeManager();
        QCOMPARE(coreIds(*manager), (QStringList{"orvanel.igspc", "orvanel.viper", "dev.one", "dev.shared", "dev.two",
                                                 "dev.order", "dev.three"}));
        QCOMPARE(gameIds(*manager->findCore("dev.shared")), QStringList{"igspc.from-second"});
        QCOMPARE(gameIds(*manager->findCore("dev.order")), QStringList{"igspc.second"});
        // The second system's folder core keeps the system name its own manifest gave it.
        QCOMPARE(manager->findCore("dev.two")->system.name, "System konami-viper");
    }

    // The data root is also named in ORVANEL_CORE_PATH. Its first scan counts, so the later entry
    // is skipped, and "other", scanned in between, supplies the winning core.
    void dataRootNamedTwiceIsScannedOnce()
    {
        writeFolderCore(path("data/core"), "dev.data", "igspc", {"igspc.data"});
        writeFolderCore(path("other/core"), "dev.data", "igspc", {"igspc.other"});
        qputenv("ORVANEL_CORE_PATH", (path("other") + ";" + path("data")).toUtf8());
        const std::unique_ptr<CoreManager> manager = makeManager();
        // The data root is scanned before "other", and not again after it.
        QCOMPARE(gameIds(*manager->findCore("dev.data")), QStringList{"igspc.other"});
    }

    void folderCoreReplacesASampleCoreInPlace()
    {
        // A folder core that reuses a sample's id keeps the first position. Everything else comes
        // from the folder manifest, so the sample's settings and panels are dropped rather than
        // merged.
        writeFolderCore(path("program/cores/igs"), "orvanel.igspc", "igspc", {"igspc.dev-1"});
        const std::unique_ptr<CoreManager> manager = makeManager();
        QCOMPARE(coreIds(*manager), (QStringList{"orvanel.igspc", "orvanel.viper"}));
        const CoreDescriptor &first = manager->cores().front();
        QCOMPARE(first.name, "Core orvanel.igspc");
        QCOMPARE(gameIds(first), QStringList{"igspc.dev-1"});
        QVERIFY(first.settings.isEmpty());
        QVERIFY(first.developerPanels.isEmpty());
        // Not a sample core: it is listed for the settings pages, with nothing to configure yet.
        QCOMPARE(manager->settingsCores(),
                 (QVariantList{QVariantMap{{"id", "orvanel.igspc"}, {"systemId", "igspc"},
                                           {"name", "Core orvanel.igspc"}, {"configurable", false}}}));
    }

    void coreExecutablePath_data()
    {
        // The rows hold placeholders because each row's temporary folder is only made fresh by
        // init. The test body substitutes the real paths.
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QString>("expected"); // "<core>" stands for the core's folder
        // A relative executable is resolved against the core's folder and keeps its subfolders.
        QTest::newRow("relative into a subfolder") << QJsonObject{{"executable", "bin/sub/core"}} << "<core>/bin/sub/core";
        // The name is used as given; no platform suffix is appended.
        QTest::newRow("no extension added") << QJsonObject{{"executable", "core"}} << "<core>/core";
        QTest::newRow("absolute") << QJsonObject{{"executable", "/opt/cores/run"}} << "/opt/cores/run";
        // An empty executable gives an empty path. Compare resolveCorePath, where an empty name
        // gives the manifest's folder.
        QTest::newRow("empty") << QJsonObject{{"executable", ""}} << "";
        // A folder core that declares itself a sample runs the mock core from the program folder
        // and ignores its own executable.
        QTest::newRow("a folder core marked as a sample") << QJsonObject{{"executable", "bin/x"}, {"mock", true}}
                                                          << "<program>/orvanel_mock_core";
    }

    void coreExecutablePath()
    {
        QFETCH(QJsonObject, extra);
        QFETCH(QString, expected);
        // Each row writes one folder core and adds the row's extra manifest keys.
        writeFolderCore(path("program/cores/dev"), "dev.core", "igspc", {}, extra);
        const std::unique_ptr<CoreManager> manager = makeManager();
        expected.replace("<core>", path("program/cores/dev")).replace("<program>", path("program"));
        QCOMPARE(manager->coreExecutablePath("dev.core"), expected);
        // An unknown id gives an empty path in every row.
        QCOMPARE(manager->coreExecutablePath("no.such.core"), QString());
    }

    // The real program's folder: a sample core runs the mock core beside it, whatever "core.json"
    // names.
    void sampleCoreRunsTheMockCoreBesideTheProgram()
    {
        // A default-constructed manager uses the test binary's own folder as its program folder,
        // which is why the expected path is built from applicationDirPath.
        const CoreManager manager;
        const QString expected = QCoreApplication::applicationDirPath() + "/orvanel_mock_core";
        QCOMPARE(manager.coreExecutablePath("orvanel.igspc"), expected);
        QCOMPARE(manager.coreExecutablePath("orvanel.viper"), expected);
    }

    void lookups()
    {
        const std::unique_ptr<CoreManager> manager = makeManager();
        QCOMPARE(manager->findGame("konami-viper.sscopex-japan")->title, "Silent Scope EX");
        QCOMPARE(manager->findGame("igspc.nothing"), nullptr);
        // Ids are matched case-sensitively, so the upper-case form finds nothing.
        QCOMPARE(manager->findCore("ORVANEL.IGSPC"), nullptr);
        // coreSettings is keyed by system id; a system that has no core gives an empty list rather
        // than an error.
        QCOMPARE(manager->coreSettings("igspc").size(), 4);
        QCOMPARE(manager->coreSettings("sega-nu"), QList<SettingDefinition>());
        // For a sample core, "system" holds the system's display name, "managed" is false and
        // "packageId" is empty, since no registry is attached.
        QCOMPARE(manager->coreInfo("orvanel.viper"),
                 (QVariantMap{{"id", "orvanel.viper"}, {"name", "Orvanel Viper"}, {"version", "0.1.0-mock"},
                              {"system", "Konami Viper"}, {"mock", true}, {"installed", true}, {"managed", false},
                              {"packageId", ""}}));
        QCOMPARE(manager->coreInfo("none"), QVariantMap());
        QCOMPARE(manager->developerPanels("none"), QVariantList());
        // Panels keep the manifest's order, so the first panel's service comes first.
        QCOMPARE(manager->developerPanels("orvanel.igspc").size(), 3);
        QCOMPARE(manager->developerPanels("orvanel.igspc").front().toMap().value("service"), "cpu.metrics.v1");
        // coreOptions follows the order of cores() and gives each core its id, name, system
        // display name and mock flag.
        QCOMPARE(manager->coreOptions().front().toMap(),
                 (QVariantMap{{"id", "orvanel.igspc"}, {"name", "Orvanel IGS PC"}, {"system", "IGS PC"}, {"mock", true}}));
        QVERIFY(!manager->hasPackageRegistry());
        // Without a registry there is no installed-content key and no presentation banner, even
        // for a known game.
        QCOMPARE(manager->installedContentKey("igspc"), QByteArray());
        QCOMPARE(manager->presentationBanner("igspc.rf5-m102cn"), QString());

        // The settings model's view.
        const SettingsCoreLookup &lookup = *manager;
        // The same manager is seen through SettingsCoreLookup; its records are narrower views of
        // the data checked above.
        QCOMPARE(lookup.lookupCoreForSystem("konami-viper")->coreId, "orvanel.viper");
        QCOMPARE(lookup.lookupCoreForSystem("konami-viper")->systemName, "Konami Viper");
        QCOMPARE(lookup.lookupCoreSettings("konami-viper").size(), 4);
        QCOMPARE(lookup.lookupCore("orvanel.igspc")->systemId, "igspc");
        QCOMPARE(*lookup.lookupGame("igspc.rf4-e201cn"),
                 (SettingsGameInfo{"igspc.rf4-e201cn", "Rock Fever 4", "igspc", "orvanel.igspc"}));
        // A bare system id is not a game here, whereas runtimeForGame does accept one.
        QVERIFY(!lookup.lookupGame("igspc"));
    }

    // A runtime is found by its system and by any game id of it, until it is destroyed.
    void runtimes()
    {
        const std::unique_ptr<CoreManager> manager = makeManager();
        auto runtime = std::make_unique<FakeRuntime>("igspc");
        // The manager keeps only the raw pointer; the test still owns the runtime and destroys it
        // below.
        manager->registerRuntime(runtime.get());
        QCOMPARE(manager->runtimeForSystem("igspc"), runtime.get());
        QCOMPARE(manager->runtimeForGame("igspc.rf5-m102cn"), runtime.get());
        // Even the bare system id, with no game part, finds the runtime.
        QCOMPARE(manager->runtimeForGame("igspc"), runtime.get());
        QCOMPARE(manager->runtimeForSystem("konami-viper"), nullptr);
        QCOMPARE(manager->diagnosticsForGame("igspc.rf5-m102cn"), &runtime->diagnostics);
        // A newly registered runtime that has not delivered a catalogue yet makes the catalogue
        // pending.
        QVERIFY(manager->catalogPending());

        // Destroying the runtime without calling unregisterRuntime is enough to remove it from
        // every lookup and end the pending state.
        runtime.reset();
        QCOMPARE(manager->runtimeForSystem("igspc"), nullptr);
        QCOMPARE(manager->diagnosticsForGame("igspc.rf5-m102cn"), nullptr);
        QVERIFY(!manager->catalogPending());
    }

    // The catalogue state of one system through its whole table, with the signals of each step.
    void catalogueStates()
    {
        const std::unique_ptr<CoreManager> manager = makeManager();
        QStringList log;
        recordSignals(*manager, log);
        FakeRuntime runtime("igspc");

        // Registering emits coresChanged, then catalogStateChanged.
        manager->registerRuntime(&runtime); // pending
        QCOMPARE(log, (QStringList{"cores", "state"}));
        QVERIFY(manager->catalogPending());

        log.clear();
        // Finishing with a text means the run ended in an error. The log gets one cores signal and
        // two state signals, the error is listed under its system id, and nothing is pending.
        runtime.finish("Core crashed"); // failed
        QCOMPARE(log, (QStringList{"cores", "state", "state"}));
        QCOMPARE(manager->catalogErrors(), (QVariantMap{{"igspc", "Core crashed"}}));
        QVERIFY(!manager->catalogPending());

        // A new run starts: the client clears its error and says so; the shown error goes at once.
        log.clear();
        runtime.finish(QString());
        QCOMPARE(log, (QStringList{"cores", "state", "state"}));
        QCOMPARE(manager->catalogErrors(), QVariantMap());
        QVERIFY(manager->catalogPending());

        log.clear();
        // Delivering entries adopts them. The order is a state signal, then the cores change that
        // replaces the first core's games, then state again. Afterwards the first core lists only
        // the delivered game.
        runtime.deliver({entry("igspc.rf4-tw")}); // adopted
        QCOMPARE(log, (QStringList{"state", "cores", "state"}));
        QVERIFY(!manager->catalogPending());
        QCOMPARE(gameIds(manager->cores().front()), QStringList{"igspc.rf4-tw"});

        // The adopted catalogue is applied again after every rescan.
        log.clear();
        manager->rescan();
        QCOMPARE(log, (QStringList{"cores", "state", "cores", "state"}));
        QCOMPARE(gameIds(manager->cores().front()), QStringList{"igspc.rf4-tw"});

        // Unregistering by system id drops the runtime, its error and the adopted catalogue
        // together.
        manager->unregisterRuntime("igspc"); // no runtime
        QCOMPARE(manager->catalogErrors(), QVariantMap());
        QCOMPARE(manager->runtimeForSystem("igspc"), nullptr);
        QVERIFY(!manager->catalogPending());
        // Back to the sample core's own games, and the old connections are gone.
        QCOMPARE(manager->cores().front().games.size(), 3);
        runtime.deliver({entry("igspc.sd2-v101cn")});
        QCOMPARE(manager->cores().front().games.size(), 3);
    }

    void setCatalogErrorWithTheSameTextDoesNotRescan()
    {
        const std::unique_ptr<CoreManager> manager = makeManager();
        // The spy is created after this first call, so only the repeated and the clearing calls
        // below are counted.
        manager->setCatalogError("igspc", "Broken");
        QSignalSpy cores(manager.get(), &CoreManager::coresChanged);
        manager->setCatalogError("igspc", "Broken");
        manager->setCatalogError("sega-nu", QString()); // absent reads as empty
        QCOMPARE(cores.size(), 0);
        // Clearing an error that was set is a real change and gives exactly one coresChanged.
        manager->setCatalogError("igspc", QString());
        QCOMPARE(cores.size(), 1);
    }

    void retryCatalog_data()
    {
        QTest::addColumn<bool>("registry");
        QTest::newRow("without a registry the runtime is asked") << false;
        QTest::newRow("with a registry the package side is asked") << true;
    }

    void retryCatalog()
    {
        QFETCH(bool, registry);
        const std::unique_ptr<CoreManager> manager = makeManager();
        // The registry is built in both rows but attached only in the row that asks for it.
        packages::Registry library(path("library"));
        if (registry)
            manager->setRegistry(&library);
        FakeRuntime runtime("igspc");
        manager->registerRuntime(&runtime);
        // The runtime ends with an error so that there is something to retry.
        runtime.finish("Timed out");
        QSignalSpy requested(manager.get(), &CoreManager::catalogRefreshRequested);

        // In both rows retryCatalog clears the error and then asks exactly one side. With a
        // registry it emits catalogRefreshRequested carrying the system id; without one it calls
        // the runtime's refresh.
        manager->retryCatalog("igspc");
        QCOMPARE(manager->catalogErrors(), QVariantMap());
        QCOMPARE(requested.size(), registry ? 1 : 0);
        if (registry)
            QCOMPARE(requested.front().front().toString(), "igspc");
        QCOMPARE(runtime.refreshes, registry ? 0 : 1);
    }

    // A developer core that adopts a catalogue offers exactly its games: version "External", no
    // settings and the canonical IGS titles; ids give the region and version.
    void developerCoreAdoptsACatalogue()
    {
        const std::unique_ptr<CoreManager> manager = makeManager();
        QSignalSpy cores(manager.get(), &CoreManager::coresChanged);
        // Four entries: three maps and one plain text. The text is dropped, the maps become games
        // in their order, and a single coresChanged follows.
        manager->useNativeIgsCatalog(
            {entry("igspc.rf4-tw", {{"region", "Japan"}, {"version", "X"}, {"inputSupported", true}}),
             entry("igspc.sd2-v101cn", {{"compatibility", "Playable"}, {"description", "Fine"}}),
             entry("igspc.custom", {{"error", "Missing ROM"}, {"compatibility", "Perfect"}, {"description", "ignored"}}),
             QVariant("not a map")});
        QCOMPARE(cores.size(), 1);
        const CoreDescriptor &core = manager->cores().front();
        // The adopted core reports version "External", has no executable and no longer counts as a
        // sample.
        QCOMPARE(core.version, "External");
        QCOMPARE(core.executable, QString());
        QVERIFY(!core.mock);
        QVERIFY(core.settings.isEmpty());
        QCOMPARE(gameIds(core), (QStringList{"igspc.rf4-tw", "igspc.sd2-v101cn", "igspc.custom"}));

        const GameDescriptor &rf4 = core.games[0];
        // For a known id the title comes from the manager's own table, not from the entry. Region
        // and version come from the id's suffix: "rf4-tw" gives "Taiwan" and "TW", overriding the
        // entry's "Japan" and "X".
        QCOMPARE(rf4.title, "Rock Fever 4");
        QCOMPARE(rf4.region, "Taiwan");
        QCOMPARE(rf4.version, "TW");
        // An entry with neither compatibility nor error is marked "Installed".
        QCOMPARE(rf4.compatibility, "Installed");
        QVERIFY(rf4.inputSupported);
        QVERIFY(!rf4.managed);
        QVERIFY(rf4.coreAvailable);
        QCOMPARE(rf4.coreId, "orvanel.igspc");
        const GameDescriptor &sd2 = core.games[1];
        // The suffix "sd2-v101cn" gives version "V101CN" and region "China". The compatibility and
        // description given by the entry are kept.
        QCOMPARE(sd2.title, "Speed Driver 2: Overtake");
        QCOMPARE(sd2.region, "China");
        QCOMPARE(sd2.version, "V101CN");
        QCOMPARE(sd2.compatibility, "Playable");
        QCOMPARE(sd2.description, "Fine");
        const GameDescriptor &custom = core.games[2];
        // An unknown id gets the title "Catalogue " followed by the id. With no "-" in the id, the
        // version is the whole id in upper case.
        QCOMPARE(custom.title, "Catalogue igspc.custom");
        QCOMPARE(custom.version, "IGSPC.CUSTOM");
        // An error overrides the entry: compatibility becomes "Unavailable", and both description
        // and error hold the error text.
        QCOMPARE(custom.compatibility, "Unavailable");
        QCOMPARE(custom.description, "Missing ROM");
        QCOMPARE(custom.error, "Missing ROM");

        // No longer a sample core, and configurable through its catalogue.
        QCOMPARE(manager->settingsCores(),
                 (QVariantList{QVariantMap{{"id", "orvanel.igspc"}, {"systemId", "igspc"}, {"name", "Orvanel IGS PC"},
                                           {"configurable", true}}}));
    }

    void viperCatalogue()
    {
        const std::unique_ptr<CoreManager> manager = makeManager();
        // For this system the id yields no region or version. Region is the entry's own value or
        // "Unknown", version is the entry's own value or empty, and titles fall back to "Catalogue
        // " plus the id.
        manager->useNativeSystem("konami-viper", {entry("konami-viper.p911j", {{"version", "UAD"}}),
                                                  entry("konami-viper.p911ud", {{"region", "USA"}})});
        const CoreDescriptor *core = manager->findCoreForSystem("konami-viper");
        QCOMPARE(core->games[0].region, "Unknown");
        QCOMPARE(core->games[0].version, "UAD");
        QCOMPARE(core->games[0].title, "Catalogue konami-viper.p911j");
        QCOMPARE(core->games[1].region, "USA");
        QCOMPARE(core->games[1].version, QString());
    }

    void catalogueForASystemWithoutACore()
    {
        const std::unique_ptr<CoreManager> manager = makeManager();
        QSignalSpy cores(manager.get(), &CoreManager::coresChanged);
        QSignalSpy state(manager.get(), &CoreManager::catalogStateChanged);
        // The catalogue is for a system no core serves, so neither signal fires.
        manager->useNativeSystem("sega-nu", {entry("sega-nu.game")});
        QCOMPARE(cores.size(), 0);
        QCOMPARE(state.size(), 0);
        // It is stored all the same: a runtime of that system is not pending.
        FakeRuntime runtime("sega-nu");
        manager->registerRuntime(&runtime);
        manager->useNativeSystem("sega-nu", {});
        QVERIFY(!manager->catalogPending());
    }

    void galleryFolders_data()
    {
        QTest::addColumn<QString>("capture");
        QTest::addColumn<QVariantMap>("gallery");
        QTest::addColumn<QVariantMap>("expected");
        // The core's gallery map, handed over inside each entry under "gallery".
        const QVariantMap core{{"directory", "/core/shots"}, {"prefix", "p-"}};
        // A capture folder that is set replaces the core's directory and is turned into a file
        // URL; other keys pass through unchanged.
        QTest::newRow("capture folder set") << "/home/shots" << core
                                            << QVariantMap{{"directory", "file:///home/shots"}, {"prefix", "p-"}};
        // With an empty capture folder, the core's plain path becomes a file URL.
        QTest::newRow("the core's folder as a URL") << "" << core
                                                    << QVariantMap{{"directory", "file:///core/shots"}, {"prefix", "p-"}};
        // A directory that is already a URL is left as it is.
        QTest::newRow("the core's URL unchanged") << "" << QVariantMap{{"directory", "file:///u/x"}}
                                                  << QVariantMap{{"directory", "file:///u/x"}};
        // Without a "directory" key none is added, even when a capture folder is set.
        QTest::newRow("no folder key") << "/home/shots" << QVariantMap{{"prefix", "p-"}} << QVariantMap{{"prefix", "p-"}};
    }

    void galleryFolders()
    {
        QFETCH(QString, capture);
        QFETCH(QVariantMap, gallery);
        QFETCH(QVariantMap, expected);
        const std::unique_ptr<CoreManager> manager = makeManager();
        manager->setCaptureDirectory(capture);
        manager->useNativeIgsCatalog({entry("igspc.rf5-m102cn", {{"gallery", gallery}})});
        QCOMPARE(manager->findGame("igspc.rf5-m102cn")->gallery, expected);
    }

    void attachmentsRescan()
    {
        const std::unique_ptr<CoreManager> manager = makeManager();
        QSignalSpy cores(manager.get(), &CoreManager::coresChanged);
        manager->setCaptureDirectory("/shots");
        // Setting the same capture folder a second time emits nothing.
        manager->setCaptureDirectory("/shots");
        QCOMPARE(cores.size(), 1);
        // Each attachment setter emits one coresChanged, even when given null. The count goes from
        // 1 to 4 as the registry, external content and release feed add one each.
        manager->setRegistry(nullptr);
        QCOMPARE(cores.size(), 2);
        manager->setExternalContent(nullptr);
        manager->setReleaseFeed(nullptr);
        QCOMPARE(cores.size(), 4);
    }

    // The texts the manager writes into its records, and those of the sample cores, are in the
    // Chinese catalogue, where the pages find them.
    void textsReachTheCatalogue()
    {
        QStringList texts;
        // The texts the manager itself writes into records, read as Latin-1.
        for (const char *text : {coretexts::kCoreNotInstalled, coretexts::kCoreFilesMissing, coretexts::kInstalled,
                                 coretexts::kChecking, coretexts::kUnavailable, coretexts::kExternal,
                                 coretexts::kCheckingWithCore, coretexts::kGameFilesMissing,
                                 coretexts::kExternalUnavailable, coretexts::kUnrecognized})
            texts << QString::fromLatin1(text);
        const std::unique_ptr<CoreManager> manager = makeManager();
        for (const CoreDescriptor &core : manager->cores()) {
            texts << core.system.status << core.system.description;
            for (const GameDescriptor &game : core.games)
                texts << game.compatibility << game.description;
            for (const SettingDefinition &setting : core.settings)
                texts << setting.name << setting.description;
        }
        QTranslator catalogue;
        // The compiled Chinese catalogue from the resources. Loading has to succeed, or every
        // lookup below would come back empty.
        QVERIFY(catalogue.load(QStringLiteral(":/i18n/orvanel_zh_CN.qm")));
        // Each text is looked up in the "Orvanel" context, and the failure message names the text
        // that is missing.
        for (const QString &text : std::as_const(texts))
            QVERIFY2(!catalogue.translate("Orvanel", text.toUtf8().constData()).isEmpty(), qPrintable(text));
    }

    // With a registry the folders are not read, whatever makes the manager rescan; without one
    // they are again.
    void registryModeReadsNoFolder()
    {
        writeFolderCore(path("program/cores/dev"), "dev.core", "igspc");
        const std::unique_ptr<CoreManager> manager = makeManager();
        QVERIFY(manager->findCore("dev.core"));
        packages::Registry library(path("library"));
        // Once the registry is attached, folder cores stop being listed.
        manager->setRegistry(&library);
        QVERIFY(manager->hasPackageRegistry());
        writeFolderCore(path("program/cores/later"), "dev.later", "igspc");
        manager->rescan();
        library.reload();
        // A rescan, a registry reload and the registry's changed signal are all tried; none of
        // them brings folder cores back, not even the one written after the registry was attached.
        emit library.changed();
        QCOMPARE(coreIds(*manager), (QStringList{"orvanel.igspc", "orvanel.viper"}));
        // Detaching the registry reads the folders again, including "dev.later", which was written
        // in the meantime.
        manager->setRegistry(nullptr);
        QCOMPARE(coreIds(*manager), (QStringList{"orvanel.igspc", "orvanel.viper", "dev.core", "dev.later"}));
    }
};

// A non-GUI application, so the sample cores load without a QML engine or a display.
QTEST_GUILESS_MAIN(tst_CoreManager)
#include "tst_coremanager.moc"
