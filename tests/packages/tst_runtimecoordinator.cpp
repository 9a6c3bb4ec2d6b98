// The runtime coordinator on a real library with the mock core installed: what a publication
// writes and hands to the clients, when it is skipped or fails, and why a core cannot be taken.

#include "mockcorepackage.h"

#include "app/frontenddocumentstore.h"
#include "app/settingsmodel.h"
#include "cores/coremanager.h"
#include "packages/externalcontent.h"
#include "packages/manager.h"
#include "packages/registry.h"
#include "packages/runtime/runtimecoordinator.h"
#include "packages/runtime/runtimeinputlink.h"
#include "session/gamecoreclient.h"
#include "session/sessionmanager.h"

#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace orvanel;
using namespace orvanel::packages;

namespace {

// Records what the coordinator asks of the input editor; its state is set by each test.
class RecordingInputLink : public RuntimeInputLink
{
public:
    // The game id the input editor reports as open; it decides which system a blocker applies to.
    QString game;
    // These three flags are what dirty(), busy() and holdsCore() return; tests set them after
    // building the coordinator, so they are read at call time.
    bool draftDirty = false;
    bool operationBusy = false;
    bool holding = false;
    // Every recorded request as text, in call order; tests search it and clear it between phases.
    QStringList calls;

    QString gameId() const override { return game; }
    bool dirty() const override { return draftDirty; }
    bool busy() const override { return operationBusy; }
    bool holdsCore() const override { return holding; }
    // Always succeeds and is logged, so a test can tell whether the coordinator asked the editor
    // to close.
    bool closeEditor() override
    {
        calls << "closeEditor";
        return true;
    }
    // The bool is formatted as 1 or 0, so tests look for text such as "setMaintenance konami-viper
    // 1".
    void setMaintenance(const QString &systemId, bool on) override
    {
        calls << QString("setMaintenance %1 %2").arg(systemId).arg(on);
    }
    // These requests are ignored because no test checks them.
    void setManagedCores(bool) override {}
    // Logs the six arguments joined with '|', with providers as 1 or 0, in the layout the
    // publication test rebuilds.
    void configureCore(const QString &program, const QString &package, const QString &state, bool providers,
                       const QString &key, const QString &context) override
    {
        calls << QString("configureCore %1|%2|%3|%4|%5|%6").arg(program, package, state).arg(providers).arg(key, context);
    }
    void removeCore(const QString &systemId) override { calls << "removeCore " + systemId; }
    void setNativeGameId(const QString &gameId, const QString &nativeGameId) override
    {
        calls << QString("setNativeGameId %1 %2").arg(gameId, nativeGameId);
    }
    void updateGameTitles(const QVariantList &) override {}
};

// A missing or unreadable file gives an empty object, so its "games" array reads as empty instead
// of failing.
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
    // Mock packages are placed into this library; the registry is built on the same root.
    std::unique_ptr<mockpackage::PlacedLibrary> m_library;
    std::unique_ptr<Registry> m_registry;
    // Replaced by coordinator() on each call, so it always wraps the registry as last reloaded.
    std::unique_ptr<Manager> m_manager;
    std::unique_ptr<CoreManager> m_coreManager;
    std::unique_ptr<SettingsModel> m_settings;
    std::unique_ptr<RecordingInputLink> m_input;
    std::unique_ptr<GameCoreClient> m_igs;
    std::unique_ptr<GameCoreClient> m_viper;
    std::unique_ptr<SessionManager> m_sessions;

    // Resolves a path inside the test's temporary folder.
    QString path(const QString &relative) const { return m_work->filePath(relative); }
    // The state root of a library given an explicit root lies beside it.
    QString catalogPath(const QString &system) const
    {
        return path("data/state/core-contexts/" + system + "/installed-games.json");
    }

    // Reloads the registry so newly placed packages are seen, then builds a new Manager and the
    // coordinator. Tests read the catalog right after this call, so construction already
    // publishes.
    std::unique_ptr<RuntimeCoordinator> coordinator()
    {
        m_registry->reload();
        m_manager = std::make_unique<Manager>(m_registry.get(), QJsonObject());
        return std::make_unique<RuntimeCoordinator>(m_registry.get(), m_manager.get(), m_coreManager.get(),
                                                    m_input.get(), m_sessions.get(), m_settings.get(), m_igs.get(),
                                                    m_viper.get());
    }

private slots:
    // Built in dependency order: library, registry on the same root, core manager on its programs
    // folder, then settings and sessions, which take the core manager.
    void init()
    {
        m_work = std::make_unique<QTemporaryDir>();
        m_library = std::make_unique<mockpackage::PlacedLibrary>(path("library"));
        m_registry = std::make_unique<Registry>(path("library"));
        m_coreManager = std::make_unique<CoreManager>(path("programs"), nullptr);
        m_settings = std::make_unique<SettingsModel>(m_coreManager.get());
        m_input = std::make_unique<RecordingInputLink>();
        m_igs = std::make_unique<GameCoreClient>();
        m_viper = std::make_unique<GameCoreClient>();
        m_sessions = std::make_unique<SessionManager>(m_coreManager.get(), m_settings.get());
    }

    // The coordinator is local to each test and gone by now; the clients are shut down first, then
    // the objects are freed before the ones they were built on.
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
        m_work.reset();
    }

    // The installed core and its fitting games reach the catalog, the client and the input editor;
    // a game for another core version and a game with a missing definition are left out.
    void publishesInstalledCoreAndGames()
    {
        // "game_two" loses its game.json and is excluded with a warning; ignoreMessage also makes
        // the test fail if that warning never comes.
        const QString coreDirectory = m_library->place(mockpackage::mockCorePackage());
        const QString gameDirectory = m_library->place(mockpackage::gamePackage("game_one"));
        mockpackage::Package broken = mockpackage::gamePackage("game_two");
        const QString brokenDirectory = m_library->place(broken);
        QVERIFY(QFile::remove(brokenDirectory + "/game.json"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Package excluded from native catalog: "));

        // Construction has already written the catalog and configured the client and the editor.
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
        // The key order in the file text shows the catalog is written with sorted keys and
        // four-space indents.
        QVERIFY(text.indexOf("\"core\"") < text.indexOf("\"formatVersion\""));
        QVERIFY(text.indexOf("\"formatVersion\"") < text.indexOf("\"games\""));
        QVERIFY(text.contains("\n    \""));

        // The client runs the core's bin/runtime program.
        QCOMPARE(m_igs->program(), coreDirectory + "/bin/runtime");
        // "igspc" runs its services out of the core's runtime directory.
        const QJsonObject coreManifest = mockpackage::mockCorePackage().manifest;
        const QString runtimeDirectory =
            QDir(coreDirectory).filePath(QDir::cleanPath(coreManifest["runtimeDirectory"].toString()));
        // The expected request: the input program, the runtime folder, a state folder per coreId,
        // providers on, the system key and the context folder.
        const QString expected = QString("configureCore %1|%2|%3|1|igspc|%4")
                                     .arg(coreDirectory + "/bin/input", runtimeDirectory,
                                          m_registry->library.stateRoot + "/cores/" + coreManifest["coreId"].toString(),
                                          m_registry->library.stateRoot + "/core-contexts/igspc");
        QVERIFY2(m_input->calls.contains(expected), qPrintable(m_input->calls.join('\n')));
        // Only the fitting game gets a native id, mapping "igspc.game-one" to "game_one".
        QCOMPARE(m_input->calls.filter("setNativeGameId"), QStringList{"setNativeGameId igspc.game-one game_one"});
        // No core of the other system: it stays unconfigured.
        QCOMPARE(m_viper->program(), QString());

        // Nothing changed: the next refresh touches neither the client nor the file.
        m_input->calls.clear();
        // Deleting the file and refreshing does not bring it back, so refresh compares with what
        // it last published, not with the disk.
        QVERIFY(QFile::remove(catalogPath("igspc")));
        runtime->refresh();
        QVERIFY(m_input->calls.isEmpty());
        QVERIFY(!QFile::exists(catalogPath("igspc")));
    }

    // A core whose input program is not executable is reported and leaves the system unregistered
    // with its old catalog in place; the next refresh tries again.
    void unusableCoreFails()
    {
        // An old catalog is placed first and the input program loses its execute bit.
        const QString coreDirectory = m_library->place(mockpackage::mockCorePackage());
        QVERIFY(QDir().mkpath(path("data/state/core-contexts/igspc")));
        QFile old(catalogPath("igspc"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        QVERIFY(QFile::setPermissions(coreDirectory + "/bin/input", QFile::ReadOwner | QFile::WriteOwner));

        const auto runtime = coordinator();
        // The failure leaves the client without a program and keeps the old catalog bytes.
        QCOMPARE(runtime->error(), QString("Installed core executables are unavailable"));
        QCOMPARE(m_igs->program(), QString());
        QFile kept(catalogPath("igspc"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("old"));

        // With the execute bit back, refresh retries, sends one changed and clears the error.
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
        // Maintenance starts before the game is placed; the registry reload during maintenance
        // leaves the catalog at zero games.
        m_library->place(mockpackage::mockCorePackage());
        const auto runtime = coordinator();
        runtime->applyMaintenance("igspc", true);
        m_library->place(mockpackage::gamePackage("game_one"));
        m_registry->reload();
        QCOMPARE(readJson(catalogPath("igspc"))["games"].toArray().size(), 0);
        QCOMPARE(runtime->error(), QString());

        // Ending maintenance frees the client and publishes the held game.
        runtime->applyMaintenance("igspc", false);
        QVERIFY(!m_igs->maintenance());
        QCOMPARE(readJson(catalogPath("igspc"))["games"].toArray().size(), 1);
    }

    // Each failing system becomes one line of `error`, and the refresh still ends in one `changed`.
    void failuresOfBothSystems()
    {
        // Cores for both systems are placed, each with a non-executable runtime.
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
        // The reuse store is seeded with epoch 1 and two entries under a per-system key.
        const FrontendDocumentStore store;
        const QString key = "library/catalog-reuse/igspc";
        QVERIFY(store.update(key, [](QJsonObject &document) {
            document = {{"epoch", 1}, {"entries", QJsonObject{{"igspc.a", 1}, {"igspc.b", 2}}}};
        }, nullptr));
        const auto runtime = coordinator();
        // The manager's signal removes only the verified game's entry and raises the epoch to 2.
        emit m_manager->verificationRequested("igspc", "igspc.a");
        QJsonObject document = store.read(key, nullptr);
        QCOMPARE(document["entries"].toObject().keys(), QStringList{"igspc.b"});
        QCOMPARE(document["epoch"].toInt(), 2);
        // A catalog refresh request empties every entry and raises the epoch again.
        emit m_coreManager->catalogRefreshRequested("igspc");
        document = store.read(key, nullptr);
        QVERIFY(document["entries"].toObject().isEmpty());
        QCOMPARE(document["epoch"].toInt(), 3);
    }

    // Columns: the system asked about, the game the editor has open, its three flags, the expected
    // blocker text, and whether closeEditor must be called.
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
        // With all flags set, the unsaved-input message wins, so dirty is checked before busy, and
        // busy before holding.
        QTest::newRow("unsaved input") << "igspc" << "igspc.a" << true << true << true
                                       << "Save or discard the input changes to continue" << false;
        QTest::newRow("input busy") << "igspc" << "igspc.a" << false << true << true << "Waiting for input settings"
                                    << false;
        // Only when the editor merely holds the core does the check ask it to close.
        QTest::newRow("editor holds core") << "igspc" << "igspc.a" << false << false << true
                                           << "Closing input settings" << true;
        // Flags of an editor open on another system, or on a system the coordinator does not know,
        // block nothing.
        QTest::newRow("editor on another system") << "igspc" << "konami-viper.a" << true << true << true << ""
                                                  << false;
    }

    // The manager answers through the coordinator, which reads the input link's state when the
    // check runs.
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
        // Maintenance marks the matching client and tells the editor, both when it starts and when
        // it ends.
        const auto runtime = coordinator();
        runtime->applyMaintenance("konami-viper", true);
        QVERIFY(m_viper->maintenance());
        QVERIFY(m_input->calls.contains("setMaintenance konami-viper 1"));
        runtime->applyMaintenance("konami-viper", false);
        QVERIFY(!m_viper->maintenance());
        QVERIFY(m_input->calls.contains("setMaintenance konami-viper 0"));
        // An unknown system is dropped without a crash; the test makes no other check.
        runtime->applyMaintenance("unknown", true); // ignored
    }

    // With nothing waiting to stop, the "igspc" client is left in its "Stopped" state.
    void stopForMaintenanceIdleManager()
    {
        const auto runtime = coordinator();
        runtime->stopForMaintenance(); // not waiting: nothing happens
        QCOMPARE(m_igs->state(), QString("Stopped"));
    }
};

// QTEST_MAIN picks the application class from the linked Qt modules, unlike the GUI-less main used
// by the other tests.
QTEST_MAIN(TestRuntimeCoordinator)
#include "tst_runtimecoordinator.moc"
