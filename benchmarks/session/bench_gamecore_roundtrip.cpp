// A command's round trip between the game core client and its core, beside the floor under it:
//   BM_BareLocalSocket  QLocalSocket ping-pong driven by the event loop on both ends, with the
//                       sizes of the client's QUERY frame and the core's reply frame
//   BM_ClientRoundTrip  the real stack: a QUERY sent by the client to the mock core in a tools
//                       session, up to its commandFinished
// The peer of the first is this program, started again with "--peer". Both peers run the same
// plain event dispatcher.

#include "gamecoreprobe.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstring>
#include <optional>
#include <string>

using namespace orvanel;
using protocol::GameRequest;

namespace {

const QString kGame = QStringLiteral("igspc.rf5-m102cn");

// The frames of one round trip as the client and the mock core put them on the wire.
qsizetype queryFrameBytes()
{
    GameRequest query;
    query.set_operation(GameRequest::QUERY);
    query.set_game_id("rf5_m102cn");
    query.set_snapshot_revision(41);
    protocol::Envelope envelope;
    envelope.set_request_id(42);
    *envelope.mutable_game_request() = query;
    return ipc::encodeFrame(envelope, 42).size();
}

qsizetype replyFrameBytes()
{
    protocol::Envelope envelope;
    protocol::GameReply *reply = envelope.mutable_game_reply();
    reply->set_operation(GameRequest::QUERY);
    reply->mutable_snapshot()->set_game_id("rf5_m102cn");
    reply->mutable_snapshot()->set_revision(42);
    return ipc::encodeFrame(envelope, 42).size();
}

// Peer: answers every requestBytes with replyBytes, through its event loop.
int runPeer(const QString &path, qsizetype requestBytes, qsizetype replyBytes)
{
    int argc = 1;
    char name[] = "peer";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QLocalServer server;
    QLocalServer::removeServer(path);
    if (!server.listen(path))
        return 2;
    QByteArray inbox;
    const QByteArray answer(replyBytes, 'r');
    QObject::connect(&server, &QLocalServer::newConnection, &app, [&] {
        QLocalSocket *peer = server.nextPendingConnection();
        QObject::connect(peer, &QLocalSocket::readyRead, &app, [&, peer] {
            inbox += peer->readAll();
            while (inbox.size() >= requestBytes) {
                inbox.remove(0, requestBytes);
                peer->write(answer);
                peer->flush();
            }
        });
        QObject::connect(peer, &QLocalSocket::disconnected, &app, &QCoreApplication::quit);
    });
    return app.exec();
}

void BM_BareLocalSocket(benchmark::State &state)
{
    const qsizetype requestBytes = queryFrameBytes();
    const qsizetype replyBytes = replyFrameBytes();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("peer"));
    QProcess peer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_NO_GLIB"), QStringLiteral("1"));
    peer.setProcessEnvironment(environment);
    peer.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--peer"), path, QString::number(requestBytes), QString::number(replyBytes)});
    QLocalSocket socket;
    for (int attempt = 0; attempt < 500 && socket.state() != QLocalSocket::ConnectedState; ++attempt) {
        socket.connectToServer(path);
        if (!socket.waitForConnected(10))
            QThread::msleep(10);
    }
    if (socket.state() != QLocalSocket::ConnectedState) {
        state.SkipWithError("peer did not come up");
        return;
    }
    const QByteArray out(requestBytes, 'q');
    QEventLoop loop;
    qsizetype received = 0;
    QObject::connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
        received += socket.readAll().size();
        if (received >= replyBytes)
            loop.quit();
    });
    for (auto _ : state) {
        received = 0;
        socket.write(out);
        loop.exec();
    }
    state.counters["request_bytes"] = double(requestBytes);
    state.counters["reply_bytes"] = double(replyBytes);
    socket.disconnectFromServer();
    peer.waitForFinished(5000);
}

void BM_ClientRoundTrip(benchmark::State &state)
{
    QTemporaryDir folders;
    for (const char *name : {"package", "work", "state"})
        QDir(folders.path()).mkpath(QLatin1String(name));
    GameCoreClient client;
    GameCoreClientProbe probe{client};
    GameCoreClient::Timings timings;
    timings.snapshotPollMs = 3600 * 1000; // only the benchmark's queries
    client.setTimings(timings);
    client.configure(QStringLiteral(ORVANEL_MOCK_CORE), folders.filePath(QStringLiteral("package")),
                     folders.filePath(QStringLiteral("work")), folders.filePath(QStringLiteral("state")), true,
                     QStringLiteral("igspc"));
    QEventLoop loop;
    QObject::connect(&client, &GameCoreClient::changed, &loop, [&] {
        if (client.ready() || !client.error().isEmpty())
            loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    if (!client.openTools(kGame) || (loop.exec(), !client.ready())) {
        state.SkipWithError(qPrintable(QStringLiteral("no session: ") + client.error()));
        return;
    }
    QObject::disconnect(&client, &GameCoreClient::changed, &loop, nullptr);
    QObject::connect(&client, &GameCoreClient::commandFinished, &loop, [&loop] { loop.quit(); });
    for (auto _ : state) {
        if (!probe.send(client.request(GameRequest::QUERY), false)) {
            state.SkipWithError("not sent");
            return;
        }
        loop.exec();
    }
    if (!client.error().isEmpty())
        state.SkipWithError(qPrintable(client.error()));
}

} // namespace

BENCHMARK(BM_BareLocalSocket)->UseRealTime();
BENCHMARK(BM_ClientRoundTrip)->UseRealTime();

int main(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--peer") == 0)
        return runPeer(QString::fromLocal8Bit(argv[2]), std::stol(argv[3]), std::stol(argv[4]));
    // The mock core plays a game core on its game endpoint, for the system of the client.
    qputenv("ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init");
    qputenv("ORVANEL_MOCK_SYSTEM", "igspc");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
