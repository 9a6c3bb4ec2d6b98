// The package objects as the application wires them, end to end on temporary roots: the mock core
// and its games installed through the package manager, validated by the core, published by the
// runtime coordinator and listed in the catalogue the core itself reports.

#include "mockcorepackage.h"
#include "recordinginputlink.h"

#include "cores/coremanager.h"
#include "packages/manager.h"
#include "packages/registry.h"
#include "runtime/runtimecoordinator.h"
#include "session/gamecoreclient.h"
#include "session/sessionmanager.h"
#include "storage/settingsmodel.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace orvanel;
using namespace orvanel::packages;
using namespace orvanel::runtime;

class tst_RuntimeEndToEnd : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<mocktest::MockRecordLog> m_record;
    std::unique_ptr<mocktest::MockEnvironment> m_environment;
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<Manager> m_manager;
    std::unique_ptr<CoreManager> m_coreManager;
    std::unique_ptr<SettingsModel> m_settings;
    std::unique_ptr<RecordingInputLink> m_input;
    std::unique_ptr<GameCoreClient> m_igs;
    std::unique_ptr<GameCoreClient> m_viper;
    std::unique_ptr<SessionManager> m_sessions;
    std::unique_ptr<RuntimeCoordinator> m_runtime;
    int m_archives = 0;

    QString path(const QString &relative) const { return m_work->filePath(relative); }
    QString catalogPath() const { return m_registry->library.stateRoot + "/core-contexts/igspc/installed-games.json"; }

    int publishedGames() const
    {
        QFile file(catalogPath());
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        return QJsonDocument::fromJson(file.readAll()).object()["games"].toArray().size();
    }

    // Writes the package as an archive with the zip command (stored: the mock core is large).
    QString archive(const mockpackage::Package &package, const QString &name)
    {
        const QString source = path("sources/" + QString::number(++m_archives));
        mockpackage::writePackageDirectory(source, package);
        QStringList arguments{"-q", "-X", "-0", name, "manifest.json"};
        for (const testkit::PackageFile &file : package.files)
            arguments.append(file.path);
        if (!QDir().mkpath(QFileInfo(name).path()) || !testkit::run("zip", arguments, {}, nullptr, source))
            return {};
        return name;
    }

    bool idle() const
    {
        return QTest::qWaitFor([this] { return !m_manager->busy(); }, 60000);
    }

    // Inspects and installs the file through the manager as the install dialog does, confirming
    // an unsigned executable package; empty once it reads "Installed", else the manager's error.
    QString install(const QString &file)
    {
        m_manager->inspect(QUrl::fromLocalFile(file));
        if (!idle())
            return "inspection did not end";
        m_manager->installPreview();
        if (!m_manager->pendingUnofficialConfirmation().isEmpty())
            m_manager->confirmUnofficialInstall(m_manager->pendingUnofficialConfirmation());
        if (!idle())
            return "installation did not end";
        return m_manager->phase() == QLatin1String("Installed") ? m_manager->error() : m_manager->error() + " ";
    }

    QStringList coreInfoStarts() const
    {
        QStringList starts;
        for (const QJsonObject &start : m_record->lines("start")) {
            const QJsonArray arguments = start["arguments"].toArray();
            if (arguments.first() == QJsonValue("--orvanel-core-info"))
                starts << arguments.at(1).toString();
        }
        return starts;
    }

private slots:
    void init()
    {
        m_work = std::make_unique<QTemporaryDir>();
        m_record = std::make_unique<mocktest::MockRecordLog>();
        m_environment = std::make_unique<mocktest::MockEnvironment>(
            std::initializer_list<std::pair<const char *, QByteArray>>{
                {"ORVANEL_MOCK_RECORD", m_record->variable()},
                {"ORVANEL_CONFIG_ROOT", QFile::encodeName(path("config"))},
                {"ORVANEL_STATE_ROOT", QFile::encodeName(path("state"))}});
        Library(path("library"), QJsonObject()).ensureRoot();
        m_registry = std::make_unique<Registry>(path("library"));
        m_manager = std::make_unique<Manager>(m_registry.get(), QJsonObject());
        QVERIFY(m_manager->setGameInstallDirectory(QUrl::fromLocalFile(m_registry->root())));
        m_coreManager = std::make_unique<CoreManager>(path("programs"), nullptr);
        m_settings = std::make_unique<SettingsModel>(m_coreManager.get());
        m_input = std::make_unique<RecordingInputLink>();
        m_igs = std::make_unique<GameCoreClient>();
        m_viper = std::make_unique<GameCoreClient>();
        m_sessions = std::make_unique<SessionManager>(m_coreManager.get(), m_settings.get());
        m_runtime = std::make_unique<RuntimeCoordinator>(m_registry.get(), m_manager.get(), m_coreManager.get(),
                                                         m_input.get(), m_sessions.get(), m_settings.get(),
                                                         m_igs.get(), m_viper.get());
    }

    void cleanup()
    {
        m_igs->shutdown();
        m_viper->shutdown();
        m_runtime.reset();
        m_sessions.reset();
        m_viper.reset();
        m_igs.reset();
        m_input.reset();
        m_settings.reset();
        m_coreManager.reset();
        m_manager.reset();
        m_registry.reset();
        QTRY_VERIFY(m_environment->allGone());
        testkit::makeFoldersWritable(m_work->path()); // installed content is read-only
        m_environment.reset();
        m_record.reset();
        m_work.reset();
    }

    // The core is validated by itself and published; a game installed next reaches the catalogue
    // the core reports.
    void coreThenGame()
    {
        QCOMPARE(m_registry->installedCore("igspc"), QJsonObject());
        QCOMPARE(install(archive(mockpackage::mockCorePackage(), path("packages/core.ocore"))), QString());

        // Both programs described themselves for their runtime folder before anything was published.
        QCOMPARE(coreInfoStarts(), (QStringList{"--runtime-directory", "--runtime-directory"}));
        const QJsonObject core = m_registry->installedCore("igspc");
        QVERIFY(!core.isEmpty());
        const QString coreDirectory = m_registry->library.packageDirectory(core);
        QCOMPARE(m_igs->program(), coreDirectory + "/bin/runtime");
        QVERIFY(!m_igs->maintenance());
        QCOMPARE(publishedGames(), 0);
        QCOMPARE(m_runtime->error(), QString());

        QSignalSpy catalogues(m_igs.get(), &GameCoreClient::catalogReceived);
        QCOMPARE(install(archive(mockpackage::gamePackage("game_one"), path("packages/game.opkg"))), QString());
        QCOMPARE(publishedGames(), 1);
        // The catalogue of the core alone may still be on its way.
        QTRY_VERIFY_WITH_TIMEOUT(!catalogues.isEmpty() && !catalogues.last().at(0).toList().isEmpty(), 20000);
        const QVariantList games = catalogues.last().at(0).toList();
        QCOMPARE(games.size(), 1);
        QCOMPARE(games[0].toMap()["nativeGameId"].toString(), QString("game_one"));
        QCOMPARE(games[0].toMap()["id"].toString(), QString("igspc.game-one"));
        QCOMPARE(m_runtime->error(), QString());
    }

    // A folder batch keeps the core until its last package is in: the catalog goes from none of
    // the batch's games to all of them, and the core is free afterwards.
    void folderBatchPublishesOnce()
    {
        QCOMPARE(install(archive(mockpackage::mockCorePackage(), path("packages/core.ocore"))), QString());
        archive(mockpackage::gamePackage("game_one"), path("folder/a.opkg"));
        archive(mockpackage::gamePackage("game_two"), path("folder/b.opkg"));

        QList<int> seen;
        const QObject watching;
        connect(m_manager.get(), &Manager::changed, &watching, [&] { seen << publishedGames(); });
        connect(m_registry.get(), &Registry::changed, &watching, [&] { seen << publishedGames(); });
        m_manager->inspectGameFolder(QUrl::fromLocalFile(path("folder")));
        QCOMPARE(m_manager->batchFiles().size(), 2);
        m_manager->installGameFolder();
        QVERIFY(idle());
        const QVariantList results = m_manager->batchResults();
        QCOMPARE(results.size(), 2);
        for (const QVariant &result : results)
            QVERIFY2(result.toMap()["success"].toBool(), qPrintable(result.toMap()["error"].toString()));

        QTRY_COMPARE(publishedGames(), 2);
        QVERIFY2(!seen.contains(1), qPrintable(QString::number(seen.size())));
        QVERIFY(!m_igs->maintenance());
        QVERIFY(m_input->calls.contains("setMaintenance igspc 1"));
        QVERIFY(m_input->calls.contains("setNativeGameId igspc.game-two game_two"));
        QCOMPARE(m_runtime->error(), QString());
    }
};

QTEST_MAIN(tst_RuntimeEndToEnd)
#include "tst_runtimeendtoend.moc"
