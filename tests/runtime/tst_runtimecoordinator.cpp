// The runtime coordinator on a real library with the mock core installed: what a publication
// writes and hands to the clients, when it is skipped or fails, and why a core cannot be taken.

#include "filesizelimit.h"
#include "gamecoreprobe.h"
#include "mockcorepackage.h"
#include "recordinginputlink.h"

#include "cores/coremanager.h"
#include "packages/externalcontent.h"
#include "packages/manager.h"
#include "packages/registry.h"
#include "runtime/runtimecoordinator.h"
#include "session/gamecoreclient.h"
#include "session/sessionmanager.h"
#include "storage/frontenddocumentstore.h"
#include "storage/settingsmodel.h"

#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <signal.h>

using namespace orvanel;
using namespace orvanel::packages;
using namespace orvanel::runtime;

namespace {

// A "konami-viper" mock core whose "game.aot-addon" capability is the given value (absent when
// undefined).
mockpackage::Package viperCore(const QJsonValue &addonCapability)
{
    mockpackage::CoreOptions options;
    options.system = "konami-viper";
    options.editManifest = [addonCapability](QJsonObject &manifest) {
        QJsonObject capabilities = manifest["capabilities"].toObject();
        // The add-ons' worker ABI, which a core declares only together with add-on support.
        if (addonCapability == QJsonValue(1)) {
            manifest.insert("aotAbi", testkit::aotAddonManifest({})["aot"].toObject()["abi"]);
            capabilities.insert("core.aot-abi", 1);
        }
        if (addonCapability.isUndefined())
            capabilities.remove("game.aot-addon");
        else
            capabilities.insert("game.aot-addon", addonCapability);
        manifest.insert("capabilities", capabilities);
    };
    return mockpackage::mockCorePackage(options);
}

mockpackage::Package aotAddon(const QString &packageId)
{
    const QList<testkit::PackageFile> files = testkit::aotAddonFiles();
    QJsonObject manifest = testkit::aotAddonManifest(files);
    manifest.insert("packageId", packageId);
    return {manifest, files};
}

QJsonObject readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

class TestRuntimeCoordinator : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<mockpackage::PlacedLibrary> m_library;
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<Manager> m_manager;
    std::unique_ptr<CoreManager> m_coreManager;
    std::unique_ptr<SettingsModel> m_settings;
    std::unique_ptr<RecordingInputLink> m_input;
    std::unique_ptr<GameCoreClient> m_igs;
    std::unique_ptr<GameCoreClient> m_viper;
    std::unique_ptr<SessionManager> m_sessions;

    QString path(const QString &relative) const { return m_work->filePath(relative); }

    // Edits a placed package's registry record, as an install with other options would have left it.
    void editRecord(const QString &packageId, const std::function<void(QJsonObject &)> &edit)
    {
        QJsonObject record = m_library->packages[packageId].toObject();
        edit(record);
        m_library->packages.insert(packageId, record);
        QJsonObject registry{{"formatVersion", 1}, {"generation", 0}, {"packages", m_library->packages}};
        m_library->library.writeRegistry(registry);
    }

    // The catalogue run each publication ends with has let the core go.
    bool coresIdle() const
    {
        return QTest::qWaitFor([this] { return !m_igs->processRunning() && !m_viper->processRunning(); }, 20000);
    }
    // The state root of a library given an explicit root lies beside it.
    QString catalogPath(const QString &system) const
    {
        return path("data/state/core-contexts/" + system + "/installed-games.json");
    }

    std::unique_ptr<RuntimeCoordinator> coordinator()
    {
        m_registry->reload();
        m_manager = std::make_unique<Manager>(m_registry.get(), QJsonObject());
        return std::make_unique<RuntimeCoordinator>(m_registry.get(), m_manager.get(), m_coreManager.get(),
                                                    m_input.get(), m_sessions.get(), m_settings.get(), m_igs.get(),
                                                    m_viper.get());
    }

private slots:
    void init()
    {
        m_work = std::make_unique<QTemporaryDir>();
        // The front end's document store (external games, catalogue reuse) of this test alone.
        qputenv("ORVANEL_CONFIG_ROOT", QFile::encodeName(path("config")));
        m_library = std::make_unique<mockpackage::PlacedLibrary>(path("library"));
        m_registry = std::make_unique<Registry>(path("library"));
        m_coreManager = std::make_unique<CoreManager>(path("programs"), nullptr);
        m_settings = std::make_unique<SettingsModel>(m_coreManager.get());
        m_input = std::make_unique<RecordingInputLink>();
        m_igs = std::make_unique<GameCoreClient>();
        m_viper = std::make_unique<GameCoreClient>();
        m_sessions = std::make_unique<SessionManager>(m_coreManager.get(), m_settings.get());
    }

    void cleanup()
    {
        m_igs->shutdown();
        m_viper->shutdown();
        m_sessions.reset();
        m_manager.reset();
        m_viper.reset();
        m_igs.reset();
        m_input.reset();
        m_settings.reset();
        m_coreManager.reset();
        m_registry.reset();
        m_library.reset();
        qunsetenv("ORVANEL_CONFIG_ROOT");
        m_work.reset();
    }

    // The installed core and its fitting games reach the catalog, the client and the input editor;
    // a game for another core version and a game with a missing definition are left out.
    void publishesInstalledCoreAndGames()
    {
        const QString coreDirectory = m_library->place(mockpackage::mockCorePackage());
        const QString gameDirectory = m_library->place(mockpackage::gamePackage("game_one"));
        mockpackage::Package broken = mockpackage::gamePackage("game_two");
        const QString brokenDirectory = m_library->place(broken);
        QVERIFY(QFile::remove(brokenDirectory + "/game.json"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Package excluded from native catalog: "));

        const auto runtime = coordinator();
        QCOMPARE(runtime->error(), QString());
        const QJsonObject catalog = readJson(catalogPath("igspc"));
        QCOMPARE(catalog["formatVersion"].toInt(), 1);
        QCOMPARE(catalog["core"]["systemId"].toString(), QString("igspc"));
        const QJsonArray games = catalog["games"].toArray();
        QCOMPARE(games.size(), 1);
        QCOMPARE(games[0]["nativeGameId"].toString(), QString("game_one"));
        QCOMPARE(games[0]["packageRoot"].toString(), gameDirectory);
        // Indented, keys in ascending order.
        QFile file(catalogPath("igspc"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.indexOf("\"core\"") < text.indexOf("\"formatVersion\""));
        QVERIFY(text.indexOf("\"formatVersion\"") < text.indexOf("\"games\""));
        QVERIFY(text.contains("\n    \""));

        QCOMPARE(m_igs->program(), coreDirectory + "/bin/runtime");
        // "igspc" runs its services out of the core's runtime directory.
        const QJsonObject coreManifest = mockpackage::mockCorePackage().manifest;
        const QString runtimeDirectory =
            QDir(coreDirectory).filePath(QDir::cleanPath(coreManifest["runtimeDirectory"].toString()));
        const QString expected = QString("configureCore %1|%2|%3|1|igspc|%4")
                                     .arg(coreDirectory + "/bin/input", runtimeDirectory,
                                          m_registry->library.stateRoot + "/cores/" + coreManifest["coreId"].toString(),
                                          m_registry->library.stateRoot + "/core-contexts/igspc");
        QVERIFY2(m_input->calls.contains(expected), qPrintable(m_input->calls.join('\n')));
        QCOMPARE(m_input->calls.filter("setNativeGameId"), QStringList{"setNativeGameId igspc.game-one game_one"});
        // No core of the other system: it stays unconfigured.
        QCOMPARE(m_viper->program(), QString());

        // Nothing changed: the next refresh touches neither the client nor the file.
        m_input->calls.clear();
        QVERIFY(QFile::remove(catalogPath("igspc")));
        runtime->refresh();
        QVERIFY(m_input->calls.isEmpty());
        QVERIFY(!QFile::exists(catalogPath("igspc")));
    }

    // A core whose input program is not executable is reported and leaves the system unregistered
    // with its old catalog in place; the next refresh tries again.
    void unusableCoreFails()
    {
        const QString coreDirectory = m_library->place(mockpackage::mockCorePackage());
        QVERIFY(QDir().mkpath(path("data/state/core-contexts/igspc")));
        QFile old(catalogPath("igspc"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        QVERIFY(QFile::setPermissions(coreDirectory + "/bin/input", QFile::ReadOwner | QFile::WriteOwner));

        const auto runtime = coordinator();
        QCOMPARE(runtime->error(), QString("Installed core executables are unavailable"));
        QCOMPARE(m_igs->program(), QString());
        QFile kept(catalogPath("igspc"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("old"));

        QVERIFY(QFile::setPermissions(coreDirectory + "/bin/input",
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QSignalSpy changed(runtime.get(), &RuntimeCoordinator::changed);
        runtime->refresh();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(runtime->error(), QString());
        QCOMPARE(m_igs->program(), coreDirectory + "/bin/runtime");
    }

    // While the core is in maintenance a library change is held back; the end of maintenance
    // publishes it.
    void maintenanceDefersPublication()
    {
        m_library->place(mockpackage::mockCorePackage());
        const auto runtime = coordinator();
        runtime->applyMaintenance("igspc", true);
        m_library->place(mockpackage::gamePackage("game_one"));
        m_registry->reload();
        QCOMPARE(readJson(catalogPath("igspc"))["games"].toArray().size(), 0);
        QCOMPARE(runtime->error(), QString());

        runtime->applyMaintenance("igspc", false);
        QVERIFY(!m_igs->maintenance());
        QCOMPARE(readJson(catalogPath("igspc"))["games"].toArray().size(), 1);
    }

    // Each failing system becomes one line of `error`, and the refresh still ends in one `changed`.
    void failuresOfBothSystems()
    {
        for (const QString &system : {QString("igspc"), QString("konami-viper")}) {
            mockpackage::CoreOptions options;
            options.system = system;
            const QString directory = m_library->place(mockpackage::mockCorePackage(options));
            QVERIFY(QFile::setPermissions(directory + "/bin/runtime", QFile::ReadOwner | QFile::WriteOwner));
        }
        const auto runtime = coordinator();
        QSignalSpy changed(runtime.get(), &RuntimeCoordinator::changed);
        runtime->refresh();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(runtime->error(),
                 QString("Installed core executables are unavailable\nInstalled core executables are unavailable"));
    }

    // A verification drops the reuse entry of its one game; a catalog refresh request all of them.
    void reuseEntriesInvalidated()
    {
        const FrontendDocumentStore store;
        const QString key = "library/catalog-reuse/igspc";
        QVERIFY(store.update(key, [](QJsonObject &document) {
            document = {{"epoch", 1}, {"entries", QJsonObject{{"igspc.a", 1}, {"igspc.b", 2}}}};
        }, nullptr));
        const auto runtime = coordinator();
        emit m_manager->verificationRequested("igspc", "igspc.a");
        QJsonObject document = store.read(key, nullptr);
        QCOMPARE(document["entries"].toObject().keys(), QStringList{"igspc.b"});
        QCOMPARE(document["epoch"].toInt(), 2);
        emit m_coreManager->catalogRefreshRequested("igspc");
        document = store.read(key, nullptr);
        QVERIFY(document["entries"].toObject().isEmpty());
        QCOMPARE(document["epoch"].toInt(), 3);
    }

    void maintenanceBlocker_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("game");
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("holding");
        QTest::addColumn<QString>("blocker");
        QTest::addColumn<bool>("closed");
        QTest::newRow("free") << "igspc" << "" << false << false << false << "" << false;
        QTest::newRow("unknown system") << "other" << "other.a" << true << false << false << "" << false;
        QTest::newRow("unsaved input") << "igspc" << "igspc.a" << true << true << true
                                       << "Save or discard the input changes to continue" << false;
        QTest::newRow("input busy") << "igspc" << "igspc.a" << false << true << true << "Waiting for input settings"
                                    << false;
        QTest::newRow("editor holds core") << "igspc" << "igspc.a" << false << false << true
                                           << "Closing input settings" << true;
        QTest::newRow("editor on another system") << "igspc" << "konami-viper.a" << true << true << true << ""
                                                  << false;
    }

    void maintenanceBlocker()
    {
        QFETCH(QString, system);
        QFETCH(QString, game);
        QFETCH(bool, dirty);
        QFETCH(bool, busy);
        QFETCH(bool, holding);
        QFETCH(QString, blocker);
        QFETCH(bool, closed);
        const auto runtime = coordinator();
        m_input->game = game;
        m_input->draftDirty = dirty;
        m_input->operationBusy = busy;
        m_input->holding = holding;
        QCOMPARE(m_manager->maintenanceBlocker(system), blocker);
        QCOMPARE(m_input->calls.contains("closeEditor"), closed);
    }

    // A release during a batch waits until the batch is over; without one it applies at once.
    void maintenanceMarksClientAndEditor()
    {
        const auto runtime = coordinator();
        runtime->applyMaintenance("konami-viper", true);
        QVERIFY(m_viper->maintenance());
        QVERIFY(m_input->calls.contains("setMaintenance konami-viper 1"));
        runtime->applyMaintenance("konami-viper", false);
        QVERIFY(!m_viper->maintenance());
        QVERIFY(m_input->calls.contains("setMaintenance konami-viper 0"));
        runtime->applyMaintenance("unknown", true); // ignored
    }

    void stopForMaintenanceIdleManager()
    {
        const auto runtime = coordinator();
        runtime->stopForMaintenance(); // not waiting: nothing happens
        QCOMPARE(m_igs->state(), QString("Stopped"));
    }

    // External registrations of the system follow the installed games, copied as they are; an
    // installed game hides its own registration, and a registration without a game id gets no
    // package information. A change of the external content publishes again.
    void externalGames()
    {
        m_library->place(mockpackage::mockCorePackage());
        m_library->place(mockpackage::gamePackage("game_one"));
        const QJsonObject odd{{"systemId", "igspc"},   {"gameId", "igspc.ext"},  {"nativeGameId", "ext"},
                              {"source", "external"}, {"mediaKey", "rev-1"},    {"workDirectory", "/games/ext"},
                              {"odd", QJsonArray{1, QJsonObject{{"deep", QJsonValue::Null}}}}};
        const QJsonObject loose{{"systemId", "igspc"}, {"nativeGameId", "loose"}, {"note", 7}};
        const QJsonObject games{
            {"igspc.game-one", QJsonObject{{"systemId", "igspc"}, {"gameId", "igspc.game-one"}, {"nativeGameId", "hidden"}}},
            {"igspc.ext", odd},
            {"igspc.loose", loose},
            {"konami-viper.other", QJsonObject{{"systemId", "konami-viper"}, {"gameId", "konami-viper.other"},
                                               {"nativeGameId", "other"}}}};
        QVERIFY(FrontendDocumentStore().update("library/external",
                                               [&games](QJsonObject &document) { document.insert("games", games); },
                                               nullptr));
        ExternalContent external(m_registry.get());
        m_registry->reload();
        m_manager = std::make_unique<Manager>(m_registry.get(), QJsonObject());
        const auto runtime = std::make_unique<RuntimeCoordinator>(m_registry.get(), m_manager.get(),
                                                                  m_coreManager.get(), m_input.get(), m_sessions.get(),
                                                                  m_settings.get(), m_igs.get(), m_viper.get(),
                                                                  nullptr, &external);
        QCOMPARE(runtime->error(), QString());

        const QJsonArray published = readJson(catalogPath("igspc"))["games"].toArray();
        QCOMPARE(published.size(), 3);
        QCOMPARE(published[0]["nativeGameId"].toString(), QString("game_one"));
        QCOMPARE(published[1].toObject(), odd);
        QCOMPARE(published[2].toObject(), loose);
        GameCoreClientProbe probe{*m_igs};
        QCOMPARE(probe.nativeGameIds().value("igspc.game-one"), QString("game_one"));
        QCOMPARE(probe.nativeGameIds().value("igspc.ext"), QString("ext"));
        QStringList informed = probe.gamePackages().keys();
        informed.sort();
        QCOMPARE(informed, (QStringList{"igspc.ext", "igspc.game-one"}));
        QCOMPARE(probe.gamePackages()["igspc.ext"], (QVariantMap{{"source", "external"}, {"mediaKey", "rev-1"}}));
        QCOMPARE(probe.gamePackages()["igspc.game-one"].keys(), (QStringList{"manifestDigest", "packageId"}));
        QVERIFY(m_input->calls.contains("setNativeGameId igspc.ext ext"));

        // A registration removed: the catalog follows once the core lets go.
        QVERIFY(coresIdle());
        QVERIFY(FrontendDocumentStore().update("library/external",
                                               [](QJsonObject &document) {
                                                   QJsonObject kept = document["games"].toObject();
                                                   kept.remove("igspc.ext");
                                                   document.insert("games", kept);
                                               },
                                               nullptr));
        emit external.changed();
        QTRY_COMPARE(readJson(catalogPath("igspc"))["games"].toArray().size(), 2);
    }

    // Installed AOT add-ons reach a core that declares the add-on capability as 1 and no other, in
    // package order as "addon-1", "addon-2", ...; only an approval of exactly this manifest with an
    // archive digest lets one run its code.
    void addonResources_data()
    {
        QTest::addColumn<QJsonValue>("capability");
        QTest::addColumn<bool>("handed");
        QTest::newRow("capability 1") << QJsonValue(1) << true;
        QTest::newRow("capability 2") << QJsonValue(2) << false;
        QTest::newRow("no capability") << QJsonValue(QJsonValue::Undefined) << false;
    }

    void addonResources()
    {
        QFETCH(QJsonValue, capability);
        QFETCH(bool, handed);
        m_library->place(viperCore(capability));
        // Approvals: right, none, for another manifest, a digest in capitals, not an object.
        const QString archive(64, QLatin1Char('a'));
        const QList<std::pair<QString, std::function<QJsonValue(const QJsonValue &)>>> approvals{
            {"aot.a", [&](const QJsonValue &digest) { return QJsonObject{{"manifestDigest", digest}, {"archiveDigest", archive}}; }},
            {"aot.b", [](const QJsonValue &) { return QJsonValue(QJsonValue::Undefined); }},
            {"aot.c", [&](const QJsonValue &) { return QJsonObject{{"manifestDigest", QString(64, 'b')}, {"archiveDigest", archive}}; }},
            {"aot.d", [](const QJsonValue &digest) { return QJsonObject{{"manifestDigest", digest}, {"archiveDigest", QString(64, 'A')}}; }},
            {"aot.e", [](const QJsonValue &) { return QJsonValue("approved"); }}};
        QStringList directories;
        for (const auto &entry : approvals) {
            directories << m_library->place(aotAddon(entry.first));
            editRecord(entry.first, [&entry](QJsonObject &record) {
                const QJsonValue value = entry.second(record["manifestDigest"]);
                if (!value.isUndefined())
                    record.insert("executableApproval", value);
            });
        }

        const auto runtime = coordinator();
        QCOMPARE(runtime->error(), QString());
        const QList<protocol::ServiceResource> resources = GameCoreClientProbe{*m_viper}.serviceResources();
        QVERIFY2(!m_viper->program().isEmpty(), qPrintable(m_registry->property("error").toString()));
        if (!handed) {
            QVERIFY(resources.isEmpty());
            return;
        }
        QCOMPARE(resources.size(), 5);
        const QList<bool> executable{true, false, false, false, false};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(resources[i].id(), QString("addon-%1").arg(i + 1).toStdString());
            QCOMPARE(resources[i].kind(), protocol::ServiceResource::AOT_ADDON);
            QCOMPARE(QString::fromStdString(resources[i].path_utf8()), directories[i]);
            QCOMPARE(QString::fromStdString(resources[i].manifest_sha256()),
                     m_library->packages[approvals[i].first].toObject()["manifestDigest"].toString());
            QVERIFY(resources[i].definition().empty());
            QCOMPARE(resources[i].executable(), executable[i]);
        }
        // "konami-viper" runs its services out of its context directory.
        const QString context = m_registry->library.stateRoot + "/core-contexts/konami-viper";
        QCOMPARE(GameCoreClientProbe{*m_viper}.packageDirectory(), context);
        QCOMPARE(GameCoreClientProbe{*m_viper}.workDirectory(), context);
    }

    // An add-on whose directory does not resolve fails the publication: the client keeps no
    // resources, the system stays unregistered, and the next refresh after the repair succeeds.
    void addonDirectoryFailure()
    {
        m_library->place(viperCore(1));
        const QString directory = m_library->place(aotAddon("aot.a"));
        m_registry->reload();
        // Its folder redirected elsewhere once the registry has been read.
        QVERIFY(QDir(directory).removeRecursively());
        QVERIFY(QDir().mkpath(path("elsewhere")));
        QVERIFY(QFile::link(path("elsewhere"), directory));

        m_manager = std::make_unique<Manager>(m_registry.get(), QJsonObject());
        const auto runtime = std::make_unique<RuntimeCoordinator>(m_registry.get(), m_manager.get(),
                                                                  m_coreManager.get(), m_input.get(), m_sessions.get(),
                                                                  m_settings.get(), m_igs.get(), m_viper.get());
        const QString message = "Redirected library path: objects/aot.a/v2";
        QCOMPARE(runtime->error(), message);
        QCOMPARE(m_coreManager->catalogErrors().value("konami-viper").toString(), message);
        QVERIFY(m_input->calls.contains("removeCore konami-viper"));
        QVERIFY(m_input->calls.filter("configureCore").filter("konami-viper").isEmpty());
        QVERIFY(GameCoreClientProbe{*m_viper}.serviceResources().isEmpty());

        QVERIFY(QFile::remove(directory));
        m_library->place(aotAddon("aot.a"));
        m_registry->reload();
        QCOMPARE(runtime->error(), QString());
        QCOMPARE(GameCoreClientProbe{*m_viper}.serviceResources().size(), 1);
        QCOMPARE(m_input->calls.filter("configureCore").filter("konami-viper").size(), 1);
    }

    // A full disk while the catalog is written: the old file stays byte for byte, and the next
    // refresh writes it.
    void fullDiskKeepsOldCatalog()
    {
        m_library->place(mockpackage::mockCorePackage());
        const auto runtime = coordinator();
        QVERIFY(coresIdle());
        QFile before(catalogPath("igspc"));
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray old = before.readAll();
        before.close();

        m_library->place(mockpackage::gamePackage("game_one"));
        {
            const FileSizeLimit full(rlim_t(old.size() + 16));
            m_registry->reload();
        }
        QCOMPARE(runtime->error(), QString("Cannot commit native catalog"));
        QFile kept(catalogPath("igspc"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), old);
        QCOMPARE(QDir(path("data/state/core-contexts/igspc")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"installed-games.json"});

        runtime->refresh();
        QCOMPARE(runtime->error(), QString());
        QCOMPARE(readJson(catalogPath("igspc"))["games"].toArray().size(), 1);
    }

    // A core that is killed while its publication waits: its end brings the publication back.
    void killedCoreResumesPublication()
    {
        mockpackage::CoreOptions options;
        options.runtimeFlags = {"hello-silent"}; // the catalogue run never gets past the hello
        m_library->place(mockpackage::mockCorePackage(options));
        m_library->place(mockpackage::gamePackage("game_one")); // something for the core to check
        const auto runtime = coordinator();
        QVERIFY(m_igs->processRunning());

        m_library->place(mockpackage::gamePackage("game_two"));
        m_registry->reload();
        QCOMPARE(readJson(catalogPath("igspc"))["games"].toArray().size(), 1); // deferred
        const qint64 core = GameCoreClientProbe{*m_igs}.process().processId();
        QVERIFY(core > 0); // never 0: that would signal the whole process group
        ::kill(pid_t(core), SIGKILL);
        QTRY_COMPARE_WITH_TIMEOUT(readJson(catalogPath("igspc"))["games"].toArray().size(), 2, 20000);
        QCOMPARE(runtime->error(), QString());
    }

    // A core that idles in its tools session is asked to close when a publication waits for it;
    // its end brings the publication back. A running game is left alone.
    void idleCoreLeavesForPublication()
    {
        m_library->place(mockpackage::mockCorePackage());
        m_library->place(mockpackage::gamePackage("game_one"));
        const auto runtime = coordinator();
        QVERIFY(coresIdle());
        QVERIFY(m_igs->openCoreSettings());
        QTRY_VERIFY_WITH_TIMEOUT(GameCoreClientProbe{*m_igs}.sessionOpen() && !m_igs->commandBusy(), 20000);

        m_library->place(mockpackage::gamePackage("game_two"));
        m_registry->reload();
        QCOMPARE(readJson(catalogPath("igspc"))["games"].toArray().size(), 1); // deferred
        QTRY_COMPARE_WITH_TIMEOUT(readJson(catalogPath("igspc"))["games"].toArray().size(), 2, 20000);
        QCOMPARE(runtime->error(), QString());
    }
};

QTEST_MAIN(TestRuntimeCoordinator)
#include "tst_runtimecoordinator.moc"
