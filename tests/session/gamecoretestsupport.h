#pragma once

// Shared by the game core client tests: a client configured for the mock core, the core's end of
// the client's socket played by the test itself, and the messages a core sends.

#include "ipc/compatibility.h"
#include "frame.h"
#include "gamecoreclient.h"
#include "gamecoreprobe.h"
#include "launchjournal.h"
#include "mockcorefixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

namespace gamecoretest {

using namespace orvanel;
using Capabilities = std::initializer_list<std::pair<const char *, quint32>>;

inline constexpr Capabilities kGameCapabilities{
    {"game.lifecycle", 1}, {"presentation.surface", 2}, {"core.configuration", 1}};

// The hello of a core of the system that agrees with this front end.
inline protocol::Envelope serverHello(const std::string &system, Capabilities capabilities = kGameCapabilities)
{
    protocol::Envelope envelope;
    protocol::ServerHello *hello = envelope.mutable_server_hello();
    hello->set_protocol_major(1);
    hello->set_core_id(system);
    for (const auto &[id, version] : capabilities) {
        protocol::Capability *capability = hello->add_capabilities();
        capability->set_id(id);
        capability->set_version(version);
    }
    compat::fillHostRequirements(QJsonObject{{QStringLiteral("minVersion"), QStringLiteral("0.1.4")},
                                             {QStringLiteral("capabilities"), QJsonObject()}},
                                 *hello->mutable_host_requirements());
    return envelope;
}

inline protocol::Envelope gameReply(protocol::GameRequest::Operation operation, const std::string &gameId,
                                    quint64 revision, bool success = true, const std::string &message = {})
{
    protocol::Envelope envelope;
    protocol::GameReply *reply = envelope.mutable_game_reply();
    reply->set_operation(operation);
    reply->set_status(success ? protocol::ServiceResult::OK : protocol::ServiceResult::INVALID_STATE);
    reply->set_message(message);
    reply->mutable_snapshot()->set_game_id(gameId);
    reply->mutable_snapshot()->set_revision(revision);
    return envelope;
}

inline protocol::Envelope gameEvent(protocol::RuntimeState state, quint64 id)
{
    protocol::Envelope envelope;
    envelope.mutable_game_event()->set_state(state);
    envelope.mutable_game_event()->set_native_session(id);
    return envelope;
}

// The core's end of a client's socket, played in this thread: every wait turns the event loop, so
// that the client can work meanwhile.
class FakeCore
{
public:
    bool listen(const QString &endpoint)
    {
        QLocalServer::removeServer(endpoint);
        return server.listen(endpoint);
    }

    bool waitForConnection(int ms = 10000)
    {
        return QTest::qWaitFor(
            [this] {
                if (!peer)
                    peer = server.nextPendingConnection();
                return bool(peer);
            },
            ms);
    }

    // The next frame the client sent, waiting for it.
    std::optional<ipc::Frame> nextFrame(int ms = 10000)
    {
        std::optional<ipc::Frame> frame;
        (void)QTest::qWaitFor(
            [this, &frame] {
                if (peer)
                    inbox += peer->readAll();
                frame = ipc::decodeFrame(inbox, nullptr);
                return frame.has_value();
            },
            ms);
        return frame;
    }

    // The next frame the client sent, as its bytes on the wire.
    QByteArray nextRawFrame(int ms = 10000)
    {
        QByteArray frame;
        (void)QTest::qWaitFor(
            [this, &frame] {
                if (peer)
                    inbox += peer->readAll();
                if (inbox.size() < ipc::kFrameHeaderSize)
                    return false;
                const qsizetype size = ipc::kFrameHeaderSize + qFromLittleEndian<quint32>(inbox.constData() + 8);
                if (inbox.size() < size)
                    return false;
                frame = inbox.left(size);
                inbox.remove(0, size);
                return true;
            },
            ms);
        return frame;
    }

    void write(const protocol::Envelope &envelope, std::uint64_t id) { writeRaw(ipc::encodeFrame(envelope, id)); }
    void writeRaw(const QByteArray &bytes)
    {
        if (peer) {
            peer->write(bytes);
            peer->flush();
        }
    }

    // Reads the client hello and answers it with the given hello under its id.
    std::optional<ipc::Frame> answerHello(const protocol::Envelope &hello)
    {
        if (!waitForConnection())
            return std::nullopt;
        std::optional<ipc::Frame> clientHello = nextFrame();
        if (clientHello)
            write(hello, clientHello->id);
        return clientHello;
    }

    // Reads the next request and answers it with success and a snapshot of the game it names.
    std::optional<ipc::Frame> answerNext(quint64 revision)
    {
        std::optional<ipc::Frame> request = nextFrame();
        if (request && request->envelope.has_game_request()) {
            const protocol::GameRequest &asked = request->envelope.game_request();
            write(gameReply(asked.operation(), asked.game_id(), revision), request->id);
        }
        return request;
    }

    QLocalServer server;
    QPointer<QLocalSocket> peer;
    QByteArray inbox;
};

// A client of the system "igspc" configured for the mock core, with its own package, work and
// state folders. The mock core's variables are set first: the cores the client starts (and its
// probes) inherit them.
struct ClientFixture {
    explicit ClientFixture(std::initializer_list<std::pair<const char *, QByteArray>> mock = {},
                           const QString &system = QStringLiteral("igspc"))
        : environment(mock)
    {
        environment.set("ORVANEL_MOCK_SYSTEM", system.toUtf8());
        for (const char *name : {"package", "work", "state", "captures", "state-root"})
            QDir(folders.path()).mkpath(QLatin1String(name));
        // Launch records of one test stay apart from another's.
        environment.set("ORVANEL_STATE_ROOT", QFile::encodeName(folder("state-root")));
        client = std::make_unique<GameCoreClient>();
        GameCoreClient::Timings timings;
        timings.teardownWaitMs = 300; // cores of the tests that stay are killed quickly
        client->setTimings(timings);
        client->configure(mocktest::mockCorePath(), folder("package"), folder("work"), folder("state"), true, system);
        client->setCaptureDirectory(folder("captures"));
        probe = std::make_unique<GameCoreClientProbe>(GameCoreClientProbe{*client});
    }

    QString folder(const char *name) const { return folders.filePath(QLatin1String(name)); }

    void setTimings(const std::function<void(GameCoreClient::Timings &)> &change)
    {
        GameCoreClient::Timings timings;
        timings.teardownWaitMs = 300;
        change(timings);
        client->setTimings(timings);
    }

    mocktest::MockEnvironment environment;
    QTemporaryDir folders;
    std::unique_ptr<GameCoreClient> client;
    std::unique_ptr<GameCoreClientProbe> probe;
};

// A client whose core process is the silent mock core and whose core is this test.
struct WiredClient : ClientFixture {
    WiredClient()
        : ClientFixture({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init,no-listen"}})
    {
        // A tools session polls its snapshot; here the test decides what is in flight.
        setTimings([](GameCoreClient::Timings &timings) { timings.snapshotPollMs = 3600 * 1000; });
    }

    // Starts the session (a tools session, or a start) and listens where the core would.
    bool begin(bool startGame, const QString &game = QStringLiteral("igspc.rf5-m102cn"))
    {
        const bool accepted = startGame ? client->start(game) : client->openTools(game);
        return accepted && core.listen(probe->endpoint());
    }

    // Through the hello with these capabilities and the answer to the opening request.
    bool openSession(Capabilities capabilities = kGameCapabilities)
    {
        if (!core.answerHello(serverHello("igspc", capabilities)))
            return false;
        std::optional<ipc::Frame> opening = core.answerNext(1);
        return opening && QTest::qWaitFor([this] { return client->ready(); }, 10000);
    }

    FakeCore core;
};

// A client whose hello went out under id 1, ready to take the core's answer without a socket (or,
// after wire(), with a socket to this test but still without a core process). Its launch records
// stay under its own state root.
struct UnwiredClient {
    UnwiredClient()
    {
        client.configure(QString(), {}, {}, {}, true, QStringLiteral("igspc"));
        probe.currentGameId() = QStringLiteral("igspc.rf5-m102cn");
        probe.helloCommandId() = 1;
        probe.lastCommandId() = 1;
    }
    // As if the hello and the opening had been accepted, with a command of this operation under id 5.
    void afterHandshake(int outstanding = -1)
    {
        probe.handshakeDone() = true;
        probe.sessionOpen() = true;
        probe.pendingCommands() = std::make_shared<QHash<quint64, int>>();
        if (outstanding >= 0) {
            probe.pendingCommands()->insert(5, outstanding);
            probe.outstandingCommandId() = 5;
        }
    }
    // Connects the client's socket to `core`; the hello it sends on connecting is read away.
    bool wire()
    {
        const QString endpoint = folder.filePath(QStringLiteral("ipc"));
        if (!core.listen(endpoint))
            return false;
        probe.socket().connectToServer(endpoint);
        return core.waitForConnection() && core.nextFrame().has_value();
    }
    // A launch attempt of the current game being recorded, as start() leaves it.
    void recordAttempt()
    {
        client.launchDiagnostics()->begin(probe.currentGameId(), QString());
        probe.attemptActive() = true;
        probe.attemptGameId() = probe.currentGameId();
    }
    // A reply to the command of this operation, taken as it would come off the socket.
    void reply(const protocol::Envelope &envelope, quint64 id = 7)
    {
        probe.pendingCommands()->insert(id, int(envelope.game_reply().operation()));
        probe.receive(envelope, id);
    }

    QTemporaryDir folder;
    mocktest::MockEnvironment environment{{{"ORVANEL_STATE_ROOT", QFile::encodeName(folder.filePath(QStringLiteral("state")))}}};
    GameCoreClient client;
    GameCoreClientProbe probe{client};
    FakeCore core;
};

// Every file under a folder with its bytes, by relative path: what a core keeps there.
inline QMap<QString, QByteArray> folderContents(const QString &root)
{
    QMap<QString, QByteArray> contents;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        contents.insert(QDir(root).relativeFilePath(file.fileName()), file.open(QIODevice::ReadOnly) ? file.readAll() : "?");
    }
    return contents;
}

// The lines of a mock record file, parsed.
inline QList<QJsonObject> recordLines(const QString &file)
{
    QList<QJsonObject> lines;
    QFile record(file);
    if (record.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : record.readAll().split('\n')) {
            if (!line.isEmpty())
                lines.append(QJsonDocument::fromJson(line).object());
        }
    }
    return lines;
}

// The envelopes the mock core received, in order, from its record.
inline QList<protocol::Envelope> recordedFrames(const QString &file)
{
    QList<protocol::Envelope> frames;
    for (const QJsonObject &line : recordLines(file)) {
        if (line.value(QLatin1String("event")).toString() != QLatin1String("frame"))
            continue;
        protocol::Envelope envelope;
        envelope.ParseFromString(
            QByteArray::fromBase64(line.value(QLatin1String("envelope")).toString().toLatin1()).toStdString());
        frames.append(envelope);
    }
    return frames;
}

using launchtest::journal;
using launchtest::stages;

} // namespace gamecoretest
