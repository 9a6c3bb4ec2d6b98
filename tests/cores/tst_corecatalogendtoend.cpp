// End to end: a real installed library, "installed-games.json" written into the core's work folder
// as the package side writes it, and orvanel_mock_core started as the system's core, asked for its
// catalogue (CATALOG) over its game endpoint. What the core reports reaches the core manager
// through a runtime; a game that "installed-games.json" leaves out shows as unrecognised.
// Catalogue reuse sits in between, so the second run needs no core at all.
#include "catalogreuse.h"
#include "coremanager.h"
#include "coretestsupport.h"
#include "documentstoresupport.h"
#include "frame.h"
#include "handshake.h"
#include "installedlibrary.h"
#include "ipc/compatibility.h"
#include "mockcorefixture.h"
#include "packages/registry.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>

using namespace orvanel;
using namespace coretest;

namespace {

constexpr int kWaitMs = 30000; // only reached when something is wrong

// The runtime of one system: each refresh runs the mock core once in its game mode, asks for the
// catalogue, and turns the answer into catalogue entries, with the reuse cache around the run.
class MockCatalogRuntime : public CoreRuntime
{
    Q_OBJECT

public:
    MockCatalogRuntime(const QString &work, const QString &coreDigest)
        : work(work)
        , coreDigest(coreDigest)
    {
    }

    QString systemId() const override { return QStringLiteral("igspc"); }
    QString catalogErrorText() const override { return error; }
    QObject *launchDiagnostics() override { return nullptr; }

    void refreshCatalog() override
    {
        error.clear();
        emit catalogStateChanged(); // a run starts
        reuse.prepare(systemId(), mocktest::mockCorePath(), work, work, work + "/state", {}, coreDigest);
        QVariantList validated;
        if (!reuse.complete()) {
            try {
                validated = askTheCore();
            } catch (const std::exception &failure) {
                error = QString::fromUtf8(failure.what());
                emit catalogStateChanged();
                return;
            }
        }
        emit catalogReceived(reuse.merge(validated));
        emit catalogStateChanged();
    }

    int coreRuns = 0;

private:
    // One frame off the socket, within the deadline.
    ipc::Frame receive(QLocalSocket &socket, QByteArray &buffer)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kWaitMs) {
            QString failure;
            if (std::optional<ipc::Frame> frame = ipc::decodeFrame(buffer, &failure))
                return *frame;
            if (!failure.isEmpty())
                throw std::runtime_error(failure.toStdString());
            socket.waitForReadyRead(50);
            buffer += socket.readAll();
        }
        throw std::runtime_error("The mock core did not answer");
    }

    void send(QLocalSocket &socket, protocol::Envelope &envelope, std::uint64_t id)
    {
        envelope.set_request_id(id);
        socket.write(ipc::encodeFrame(envelope, id));
        socket.flush();
    }

    QVariantList askTheCore()
    {
        ++coreRuns;
        // The request: only the games the reuse cache could not answer.
        const QTemporaryDir requestFolder;
        writeFile(requestFolder.filePath("installed-games.json"), json(reuse.request));
        QHash<QString, QString> gameIds; // native id -> game id
        for (const QJsonValue &game : reuse.request.value("games").toArray())
            gameIds.insert(game["nativeGameId"].toString(), game["gameId"].toString());

        const QTemporaryDir ipcFolder;
        const QString endpoint = ipcFolder.filePath("ipc");
        const QString token = QStringLiteral("0123456789abcdef0123456789abcdef");
        QProcess core;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ORVANEL_GAME_ENDPOINT", endpoint);
        environment.insert("ORVANEL_GAME_TOKEN", token);
        environment.insert("ORVANEL_GAME_WORK", requestFolder.path());
        core.setProcessEnvironment(environment);
        core.start(mocktest::mockCorePath(), {});
        if (!core.waitForStarted(kWaitMs))
            throw std::runtime_error("The mock core did not start");

        QLocalSocket socket;
        QElapsedTimer clock;
        clock.start();
        do {
            socket.connectToServer(endpoint);
            if (socket.waitForConnected(100))
                break;
            QThread::msleep(20);
        } while (clock.elapsed() < kWaitMs);
        if (socket.state() != QLocalSocket::ConnectedState)
            throw std::runtime_error("Cannot connect to the mock core");

        QByteArray buffer;
        protocol::Envelope hello;
        protocol::ClientHello *clientHello = hello.mutable_client_hello();
        clientHello->set_protocol_major(ipc::kProtocolMajor);
        clientHello->set_role(protocol::CLIENT_ROLE_FRONTEND);
        clientHello->set_client_name("Orvanel");
        clientHello->set_session_token(token.toStdString());
        compat::fillFrontendHello(*clientHello);
        send(socket, hello, 1);
        if (!receive(socket, buffer).envelope.has_server_hello())
            throw std::runtime_error("No server hello");

        protocol::Envelope request;
        request.mutable_game_request()->set_operation(protocol::GameRequest::CATALOG);
        send(socket, request, 2);
        ipc::Frame answer = receive(socket, buffer);
        while (!answer.envelope.has_game_reply())
            answer = receive(socket, buffer);

        QVariantList entries;
        for (const protocol::InstalledGame &game : answer.envelope.game_reply().games()) {
            const QString nativeId = QString::fromStdString(game.id());
            entries.append(QVariantMap{
                {"id", gameIds.value(nativeId)},
                {"nativeGameId", nativeId},
                {"title", QString::fromStdString(game.title())},
                {"error", QString::fromStdString(game.error())},
                {"browser", QJsonDocument::fromJson(QByteArray::fromStdString(game.browser_metadata())).object().toVariantMap()},
                {"gallery", QJsonDocument::fromJson(QByteArray::fromStdString(game.gallery_metadata())).object().toVariantMap()},
                {"compatibility", QString::fromStdString(game.compatibility())},
                {"description", QString::fromStdString(game.description())},
                {"region", QString::fromStdString(game.region())},
                {"version", QString::fromStdString(game.version())},
                {"inputSupported", game.input_supported()},
                {"cardsSupported", game.cards_supported()},
                {"patchesSupported", game.patches_supported()},
                {"nativeSettingsSupported", game.native_settings_supported()},
                {"offlineDisplaySupported", game.offline_display_supported()}});
        }
        socket.disconnectFromServer(); // the mock core ends with its connection
        if (!core.waitForFinished(kWaitMs))
            core.kill();
        return entries;
    }

    QString work;
    QString coreDigest;
    QString error;
    CatalogReuse reuse;
};

} // namespace

class tst_CoreCatalogEndToEnd : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<FreshConfigRoot> m_config;

    QString path(const QString &relative) const { return m_folder->filePath(relative); }

private slots:
    void initTestCase() { testSigner(); }

    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_config = std::make_unique<FreshConfigRoot>();
    }

    void cleanup()
    {
        m_config.reset();
        testkit::makeFoldersWritable(m_folder->path());
        m_folder.reset();
    }

    void catalogueFromTheCore()
    {
        InstalledLibrary library(path("library"));
        library.installCore();
        library.installGame("rf4_tw");
        library.installGame("sd2_v101cn");
        const QJsonObject core = library.record("orvanel.igspc");
        const QJsonObject rf4 = library.record("game.rf4-tw");

        // What the package side publishes for the core: the installed games it may run. The second
        // game is left out, as a package the core must not be offered.
        QDir().mkpath(path("work/state"));
        const QJsonObject published{
            {"formatVersion", 1},
            {"core", QJsonObject{{"manifestDigest", core["manifestDigest"]}}},
            {"games", QJsonArray{QJsonObject{{"gameId", "igspc.rf4-tw"}, {"nativeGameId", "rf4_tw"},
                                             {"packageRoot", library.directoryOf("game.rf4-tw")},
                                             {"manifestDigest", rf4["manifestDigest"]}, {"source", "package"},
                                             {"title", "Rock Fever 4 (core)"}, {"compatibility", "Playable"},
                                             {"inputSupported", true},
                                             {"browser", QJsonObject{{"family", "rf4"}}}}}}};
        QVERIFY(writeFile(path("work/installed-games.json"), json(published)));

        packages::Registry registry(path("library"));
        CoreManager manager(path("program"), nullptr);
        manager.setRegistry(&registry);
        manager.setCaptureDirectory(path("shots"));
        MockCatalogRuntime runtime(path("work"), core["manifestDigest"].toString());
        manager.registerRuntime(&runtime);
        QVERIFY(manager.catalogPending());
        QCOMPARE(manager.findGame("igspc.rf4-tw")->compatibility, "Checking");
        QCOMPARE(manager.findGame("igspc.sd2-v101cn")->compatibility, "Checking");

        runtime.refreshCatalog();
        QCOMPARE(runtime.catalogErrorText(), QString());
        QCOMPARE(runtime.coreRuns, 1);
        QVERIFY(!manager.catalogPending());
        QCOMPARE(manager.catalogErrors(), QVariantMap());

        const GameDescriptor *validated = manager.findGame("igspc.rf4-tw");
        QCOMPARE(validated->compatibility, "Playable");
        QCOMPARE(validated->error, QString());
        QVERIFY(validated->coreAvailable);
        QVERIFY(validated->inputSupported);
        QCOMPARE(validated->region, "Taiwan");
        QCOMPARE(validated->version, "TW");
        QCOMPARE(validated->title, "Game rf4_tw"); // a library game keeps its package's name
        QCOMPARE(validated->browser, (QVariantMap{{"family", "rf4"}}));

        const GameDescriptor *leftOut = manager.findGame("igspc.sd2-v101cn");
        QVERIFY(!leftOut->coreAvailable);
        QCOMPARE(leftOut->compatibility, "Unavailable");
        QCOMPARE(leftOut->error, "The installed core did not recognize this content; verify or update the package");

        // The verdicts wait for the next start.
        const QJsonObject verdicts = storedDocument("library/support-status").value("games").toObject();
        QCOMPARE(verdicts.value("igspc.rf4-tw").toObject().value("compatibility"), "Playable");
        QCOMPARE(verdicts.value("igspc.sd2-v101cn").toObject().value("compatibility"), "Unavailable");

        // Nothing changed: the next run is answered from the reuse cache, without the core.
        runtime.refreshCatalog();
        QCOMPARE(runtime.coreRuns, 1);
        QCOMPARE(manager.findGame("igspc.rf4-tw")->compatibility, "Playable");

        // Asked to verify the game again, the core is asked again.
        CatalogReuse::invalidate("igspc", "igspc.rf4-tw");
        runtime.refreshCatalog();
        QCOMPARE(runtime.coreRuns, 2);
        QCOMPARE(manager.findGame("igspc.rf4-tw")->compatibility, "Playable");
    }
};

QTEST_GUILESS_MAIN(tst_CoreCatalogEndToEnd)
#include "tst_corecatalogendtoend.moc"
