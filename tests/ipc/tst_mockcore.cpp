// The mock core as a program: who it lets in, how it ends, its maintenance mode and its record.

#include "compatibility.h"
#include "frame.h"
#include "mockcorefixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <tuple>

using namespace orvanel;

namespace {

QList<QJsonObject> recordLines(const QString &path)
{
    QList<QJsonObject> lines;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.isEmpty())
                lines.append(QJsonDocument::fromJson(line).object());
        }
    }
    return lines;
}

// The mock core on a private endpoint (its service endpoint, or its game endpoint with a game's
// work folder), and a socket connected to it.
class RunningMock
{
public:
    explicit RunningMock(const QString &gameWork = QString())
    {
        endpoint = folder.filePath(QStringLiteral("ipc"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString prefix = gameWork.isEmpty() ? QStringLiteral("ORVANEL_SERVICE_") : QStringLiteral("ORVANEL_GAME_");
        environment.insert(prefix + QStringLiteral("ENDPOINT"), endpoint);
        environment.insert(prefix + QStringLiteral("TOKEN"), token);
        if (!gameWork.isEmpty())
            environment.insert(QStringLiteral("ORVANEL_GAME_WORK"), gameWork);
        process.setProcessEnvironment(environment);
        process.start(mocktest::mockCorePath(), {});
        QVERIFY(process.waitForStarted(5000));
        QDeadlineTimer deadline(5000);
        while (socket.state() != QLocalSocket::ConnectedState && !deadline.hasExpired()) {
            socket.connectToServer(endpoint);
            if (!socket.waitForConnected(50)) {
                socket.abort();
                QTest::qWait(20);
            }
        }
        QCOMPARE(socket.state(), QLocalSocket::ConnectedState);
    }

    void sendHello(const QString &presentedToken, protocol::ClientRole role = protocol::CLIENT_ROLE_FRONTEND)
    {
        protocol::Envelope envelope;
        protocol::ClientHello *hello = envelope.mutable_client_hello();
        hello->set_protocol_major(1);
        hello->set_role(role);
        hello->set_session_token(presentedToken.toStdString());
        compat::fillFrontendHello(*hello);
        envelope.set_request_id(1);
        socket.write(ipc::encodeFrame(envelope, 1));
        QVERIFY(socket.waitForBytesWritten(5000));
    }

    void sendGame(protocol::GameRequest::Operation operation, std::uint64_t id, const std::string &game = {})
    {
        protocol::GameRequest request;
        request.set_operation(operation);
        request.set_game_id(game);
        send(request, id);
    }

    void send(const protocol::GameRequest &request, std::uint64_t id)
    {
        protocol::Envelope envelope;
        envelope.set_request_id(id);
        *envelope.mutable_game_request() = request;
        socket.write(ipc::encodeFrame(envelope, id));
        QVERIFY(socket.waitForBytesWritten(5000));
    }

    std::optional<ipc::Frame> nextFrame()
    {
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()) {
            if (std::optional<ipc::Frame> frame = ipc::decodeFrame(inbox, nullptr))
                return frame;
            if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(50) && socket.state() != QLocalSocket::ConnectedState)
                break;
            inbox += socket.readAll();
        }
        return ipc::decodeFrame(inbox, nullptr);
    }

    QTemporaryDir folder;
    QString endpoint;
    const QString token = QString(64, QLatin1Char('7'));
    QProcess process;
    QLocalSocket socket;
    QByteArray inbox;
};

} // namespace

class tst_MockCore : public QObject
{
    Q_OBJECT

private slots:
    void acceptsItsToken();
    void refusesAnotherToken();
    void politeStopExitsZero();
    void hangingUpEndsTheCore();
    void scriptedFramesGoOutAsTheyAre();
    void unreadableScript_data();
    void unreadableScript();
    void maintenanceMode_data();
    void maintenanceMode();
    void recordsStartsAndMaintenanceInput();
    void capabilityEdits_data();
    void capabilityEdits();
    void unreadableCapabilities();
    void refusesAnotherRole();
    void gameMode();
    void gameSettingsAndEvidence();
    void withoutServiceInitialization();
};

void tst_MockCore::acceptsItsToken()
{
    RunningMock mock;
    mock.sendHello(mock.token);
    const std::optional<ipc::Frame> answer = mock.nextFrame();
    QVERIFY(answer);
    QCOMPARE(answer->id, quint64(1));
    QCOMPARE(answer->envelope.server_hello().core_id(), std::string("orvanel.mock"));
    QVERIFY(answer->envelope.server_hello().has_host_requirements());
}

void tst_MockCore::refusesAnotherToken()
{
    RunningMock mock;
    mock.sendHello(QString(64, QLatin1Char('8')));
    const std::optional<ipc::Frame> answer = mock.nextFrame();
    QVERIFY(answer);
    QCOMPARE(answer->envelope.error().message(), std::string("Invalid session token"));
    QVERIFY(mock.process.waitForFinished(5000));
    QCOMPARE(mock.process.exitCode(), 1);
}

void tst_MockCore::politeStopExitsZero()
{
    RunningMock mock;
    ::kill(pid_t(mock.process.processId()), SIGTERM);
    QVERIFY(mock.process.waitForFinished(5000));
    QCOMPARE(mock.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(mock.process.exitCode(), 0);
}

void tst_MockCore::hangingUpEndsTheCore()
{
    RunningMock mock;
    mock.sendHello(mock.token);
    QVERIFY(mock.nextFrame());
    mock.socket.disconnectFromServer();
    QVERIFY(mock.process.waitForFinished(5000));
    QCOMPARE(mock.process.exitCode(), 0);
}

namespace {

QString writeScript(const QTemporaryDir &folder, const QByteArray &content)
{
    QFile file(folder.filePath(QStringLiteral("script.json")));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return file.fileName();
}

} // namespace

// The hello is answered by the script's frames, byte for byte: ids as given, payloads that are no
// envelope at all, an empty one.
void tst_MockCore::scriptedFramesGoOutAsTheyAre()
{
    const QByteArray garbage = QByteArrayLiteral("not an envelope");
    const QByteArray script = R"({"formatVersion":1,"operations":{"HELLO":[{"frames":[
        {"id":9,"envelope":")" + garbage.toBase64() + R"("},{"id":"request","envelope":""}]}]}})";
    QTemporaryDir folder;
    mocktest::MockEnvironment environment({{"ORVANEL_MOCK_SCRIPT", QFile::encodeName(writeScript(folder, script))}});
    RunningMock mock;
    mock.sendHello(mock.token);
    const QByteArray expected = ipc::encodePayloadFrame(garbage, 9) + ipc::encodePayloadFrame(QByteArray(), 1);
    QByteArray received;
    QDeadlineTimer deadline(5000);
    while (received.size() < expected.size() && !deadline.hasExpired()) {
        mock.socket.waitForReadyRead(50);
        received += mock.socket.readAll();
    }
    QCOMPARE(received.toHex(), expected.toHex());
}

void tst_MockCore::unreadableScript_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("reason");
    const QByteArray frame = R"({"id":1,"envelope":""})";
    QTest::newRow("not JSON") << QByteArray("{") << "not a JSON object";
    QTest::newRow("format 2") << QByteArray(R"({"formatVersion":2,"operations":{}})") << "\"formatVersion\" must be 1";
    QTest::newRow("no steps") << QByteArray(R"({"formatVersion":1,"operations":{"HELLO":[]}})")
                              << "HELLO: needs a list of steps";
    QTest::newRow("step of another kind")
        << QByteArray(R"({"formatVersion":1,"operations":{"HELLO":[{"frames":[],"then":"exit:1"}]}})")
        << "HELLO step 1: a step is {\"frames\": [...]} or {\"reply\", \"events\", \"then\"}";
    QTest::newRow("empty step") << QByteArray(R"({"formatVersion":1,"operations":{"START":[{}]}})")
                                << "START step 1: a step is {\"frames\": [...]} or {\"reply\", \"events\", \"then\"}";
    QTest::newRow("then of another kind") << QByteArray(R"({"formatVersion":1,"operations":{"START":[{"then":"exit"}]}})")
                                          << "START step 1: \"then\" is \"exit:N\", \"abort\", \"drop\" or \"silent\"";
    QTest::newRow("exit code past 255") << QByteArray(R"({"formatVersion":1,"operations":{"STOP":[{"then":"exit:256"}]}})")
                                        << "STOP step 1: \"then\" is \"exit:N\", \"abort\", \"drop\" or \"silent\"";
    QTest::newRow("reply not Base64") << QByteArray(R"({"formatVersion":1,"operations":{"OPEN":[{"reply":7}]}})")
                                      << "OPEN step 1: \"reply\" is an envelope in Base64 or null";
    QTest::newRow("events not a list") << QByteArray(R"({"formatVersion":1,"operations":{"OPEN":[{"events":""}]}})")
                                       << "OPEN step 1: \"events\" is a list of envelopes in Base64";
    QTest::newRow("frame id as text")
        << QByteArray(R"({"formatVersion":1,"operations":{"INITIALIZE":[{"frames":[{"id":"1","envelope":""}]}]}})")
        << "INITIALIZE step 1: \"id\" must be a frame id or \"request\"";
    QTest::newRow("envelope not Base64")
        << QByteArray(R"({"formatVersion":1,"operations":{"HELLO":[{"frames":[{"id":1,"envelope":"*"}]}]}})")
        << "HELLO step 1: a frame is {\"id\", \"envelope\" in Base64}";
    QTest::newRow("second step broken")
        << QByteArray(R"({"formatVersion":1,"operations":{"HELLO":[{"frames":[)" + frame + R"(]},{"frames":[{"id":1}]}]}})")
        << "HELLO step 2: a frame is {\"id\", \"envelope\" in Base64}";
}

// A broken script ends the core at once, before it listens, saying what is wrong.
void tst_MockCore::unreadableScript()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORVANEL_SERVICE_ENDPOINT"), folder.filePath(QStringLiteral("ipc")));
    environment.insert(QStringLiteral("ORVANEL_SERVICE_TOKEN"), QString(64, QLatin1Char('7')));
    environment.insert(QStringLiteral("ORVANEL_MOCK_SCRIPT"), writeScript(folder, script));
    process.setProcessEnvironment(environment);
    process.start(mocktest::mockCorePath(), {});
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 2);
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
             QStringLiteral("orvanel_mock_core: invalid script: ") + reason + QLatin1Char('\n'));
    QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("ipc"))));
}

void tst_MockCore::maintenanceMode_data()
{
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<QByteArray>("input"); // written, then standard input is closed
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("errors");
    QTest::addColumn<int>("exitCode"); // -1: still running after its input ended

    QTest::newRow("released") << QByteArray() << QByteArray("release\n") << QByteArray("READY\n") << QByteArray() << 0;
    QTest::newRow("input ends without release") << QByteArray() << QByteArray("other\n") << QByteArray("READY\n")
                                                << QByteArray() << 2;
    QTest::newRow("line of its own, then CRLF") << QByteArray("maintenance-crlf") << QByteArray("release\n")
                                                << QByteArray("preparing\nREADY\r\n") << QByteArray() << 0;
    QTest::newRow("no newline") << QByteArray("maintenance-no-newline") << QByteArray("release\n") << QByteArray("READY")
                                << QByteArray() << 0;
    QTest::newRow("busy") << QByteArray("maintenance-busy") << QByteArray() << QByteArray() << QByteArray("busy") << 1;
    QTest::newRow("busy, not UTF-8") << QByteArray("maintenance-invalid-utf8") << QByteArray() << QByteArray()
                                     << QByteArray("busy \xff\xfe") << 1;
    QTest::newRow("flood") << QByteArray("maintenance-flood") << QByteArray("release\n") << QByteArray(8192, 'x')
                           << QByteArray() << 0;
    QTest::newRow("silent") << QByteArray("maintenance-silent") << QByteArray("release\n") << QByteArray() << QByteArray() << 0;
    QTest::newRow("ignores release") << QByteArray("maintenance-ignore-release") << QByteArray("release\n")
                                     << QByteArray("READY\n") << QByteArray() << -1;
}

void tst_MockCore::maintenanceMode()
{
    QFETCH(QByteArray, flags);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, errors);
    QFETCH(int, exitCode);

    const mocktest::MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", flags}});
    QProcess process;
    process.start(mocktest::mockCorePath(), {QStringLiteral("--orvanel-maintenance")});
    QVERIFY(process.waitForStarted(5000));
    process.write(input);
    process.closeWriteChannel();
    if (exitCode < 0) {
        QVERIFY(!process.waitForFinished(300));
        QCOMPARE(process.readAllStandardOutput(), output);
        process.kill();
        QVERIFY(process.waitForFinished(5000));
        return;
    }
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    QCOMPARE(process.readAllStandardOutput(), output);
    QCOMPARE(process.readAllStandardError(), errors);
}

void tst_MockCore::recordsStartsAndMaintenanceInput()
{
    QTemporaryDir folder;
    const QString recordFile = folder.filePath(QStringLiteral("record.jsonl"));
    const mocktest::MockEnvironment environment(
        {{"ORVANEL_MOCK_RECORD", QFile::encodeName(recordFile)}, {"ORVANEL_MOCK_SYSTEM", "orvanel.recorded"}});
    QProcess process;
    process.setWorkingDirectory(folder.path());
    process.start(mocktest::mockCorePath(), {QStringLiteral("--orvanel-maintenance")});
    QVERIFY(process.waitForStarted(5000));
    process.write("hello\nrelease\n");
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 0);

    const QList<QJsonObject> lines = recordLines(recordFile);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0).value("event").toString(), QStringLiteral("start"));
    QCOMPARE(lines.at(0).value("arguments").toArray(), QJsonArray{QStringLiteral("--orvanel-maintenance")});
    QCOMPARE(lines.at(0).value("workingDirectory").toString(), folder.path());
    const QJsonObject variables = lines.at(0).value("environment").toObject();
    QCOMPARE(variables.value("ORVANEL_MOCK_SYSTEM").toString(), QStringLiteral("orvanel.recorded"));
    QCOMPARE(variables.value("ORVANEL_MOCK_RECORD").toString(), recordFile);
    for (auto it = variables.begin(); it != variables.end(); ++it)
        QVERIFY2(it.key().startsWith("ORVANEL_"), qPrintable(it.key()));
    QCOMPARE(lines.at(1), (QJsonObject{{"event", "input"}, {"line", "hello"}}));
    QCOMPARE(lines.at(2), (QJsonObject{{"event", "input"}, {"line", "release"}}));
}

// One capability list, edited by "ORVANEL_MOCK_CAPABILITIES", for the descriptor and the hello alike.
void tst_MockCore::capabilityEdits_data()
{
    QTest::addColumn<QByteArray>("edits");
    QTest::addColumn<QJsonObject>("capabilities");
    QTest::newRow("unchanged") << QByteArray()
                               << QJsonObject{{"service.initialization", 1}, {"game.lifecycle", 1},
                                              {"presentation.surface", 2}, {"core.configuration", 1}};
    QTest::newRow("added, removed and replaced")
        << QByteArray("game.diagnostics:1, -game.lifecycle,presentation.surface:1,-no.such")
        << QJsonObject{{"service.initialization", 1}, {"game.diagnostics", 1}, {"presentation.surface", 1},
                       {"core.configuration", 1}};
}

void tst_MockCore::capabilityEdits()
{
    QFETCH(QByteArray, edits);
    QFETCH(QJsonObject, capabilities);
    const mocktest::MockEnvironment environment({{"ORVANEL_MOCK_CAPABILITIES", edits}});
    QProcess probe;
    probe.start(mocktest::mockCorePath(), {QStringLiteral("--orvanel-core-info")});
    QVERIFY(probe.waitForFinished(10000));
    QCOMPARE(QJsonDocument::fromJson(probe.readAllStandardOutput()).object().value("capabilities").toObject(), capabilities);

    RunningMock mock;
    mock.sendHello(mock.token);
    const std::optional<ipc::Frame> answer = mock.nextFrame();
    QVERIFY(answer);
    QJsonObject announced;
    for (const protocol::Capability &capability : answer->envelope.server_hello().capabilities())
        announced.insert(QString::fromStdString(capability.id()), int(capability.version()));
    QCOMPARE(announced, capabilities);
}

void tst_MockCore::unreadableCapabilities()
{
    const mocktest::MockEnvironment environment({{"ORVANEL_MOCK_CAPABILITIES", "game.lifecycle"}});
    QProcess probe;
    probe.start(mocktest::mockCorePath(), {QStringLiteral("--orvanel-core-info")});
    QVERIFY(probe.waitForFinished(10000));
    QCOMPARE(probe.exitCode(), 2);
    QCOMPARE(probe.readAllStandardError(), QByteArray("orvanel_mock_core: invalid capability entry \"game.lifecycle\"\n"));
}

void tst_MockCore::refusesAnotherRole()
{
    RunningMock mock;
    mock.sendHello(mock.token, protocol::CLIENT_ROLE_CAPTURE_TOOL);
    const std::optional<ipc::Frame> answer = mock.nextFrame();
    QVERIFY(answer);
    QCOMPARE(answer->envelope.error().message(), std::string("Unsupported client role"));
    QVERIFY(mock.process.waitForFinished(5000));
}

// The game mode on its game endpoint: a snapshot with every reply, events after START and STOP,
// the catalogue of its work folder, and an exit after CLOSE.
void tst_MockCore::gameMode()
{
    QTemporaryDir work;
    QFile catalogue(work.filePath(QStringLiteral("installed-games.json")));
    QVERIFY(catalogue.open(QIODevice::WriteOnly));
    catalogue.write(R"({"formatVersion":1,"core":"igspc","games":[
        {"nativeGameId":"rf5_m102cn","title":"Racing 5","region":"china","inputSupported":true,"browser":{"tile":1}},
        {"nativeGameId":"p2"}]})");
    catalogue.close();
    const mocktest::MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init"}});
    RunningMock mock(work.path());
    mock.sendHello(mock.token);
    std::optional<ipc::Frame> frame = mock.nextFrame();
    QVERIFY(frame && frame->envelope.has_server_hello());

    using protocol::GameRequest;
    mock.sendGame(GameRequest::OPEN_CORE, 2);
    frame = mock.nextFrame();
    QVERIFY(frame);
    QCOMPARE(frame->id, quint64(2));
    QCOMPARE(frame->envelope.game_reply().status(), protocol::ServiceResult::OK);
    QVERIFY(frame->envelope.game_reply().snapshot().core_scope());
    QCOMPARE(frame->envelope.game_reply().snapshot().revision(), quint64(1));

    mock.sendGame(GameRequest::OPEN, 3, "rf5_m102cn");
    frame = mock.nextFrame();
    QVERIFY(frame);
    QVERIFY(!frame->envelope.game_reply().snapshot().core_scope());
    QCOMPARE(frame->envelope.game_reply().snapshot().game_id(), std::string("rf5_m102cn"));
    QCOMPARE(frame->envelope.game_reply().snapshot().revision(), quint64(2));

    mock.sendGame(GameRequest::CATALOG, 4);
    frame = mock.nextFrame();
    QVERIFY(frame);
    const auto &games = frame->envelope.game_reply().games();
    QCOMPARE(games.size(), 2);
    QCOMPARE(games.at(0).id(), std::string("rf5_m102cn"));
    QCOMPARE(games.at(0).title(), std::string("Racing 5"));
    QCOMPARE(games.at(0).region(), std::string("china"));
    QVERIFY(games.at(0).input_supported());
    QCOMPARE(games.at(0).browser_metadata(), std::string(R"({"tile":1})"));
    QCOMPARE(games.at(1).id(), std::string("p2"));

    const std::pair<GameRequest::Operation, QList<protocol::RuntimeState>> steps[] = {
        {GameRequest::START, {protocol::RUNTIME_STATE_STARTING, protocol::RUNTIME_STATE_RUNNING}},
        {GameRequest::STOP, {protocol::RUNTIME_STATE_STOPPING, protocol::RUNTIME_STATE_STOPPED}}};
    quint64 eventId = 0;
    for (const auto &[operation, states] : steps) {
        mock.sendGame(operation, 5 + eventId, "rf5_m102cn");
        frame = mock.nextFrame();
        QVERIFY(frame);
        QCOMPARE(frame->envelope.game_reply().operation(), operation);
        for (const protocol::RuntimeState state : states) {
            frame = mock.nextFrame();
            QVERIFY(frame);
            QCOMPARE(frame->id, quint64(0));
            QCOMPARE(frame->envelope.game_event().state(), state);
            QCOMPARE(frame->envelope.game_event().native_session(), ++eventId);
            if (state == protocol::RUNTIME_STATE_RUNNING) {
                QVERIFY(frame->envelope.game_event().window_ready());
                QCOMPARE(frame->envelope.game_event().fps(), 60.0);
            }
        }
    }

    mock.sendGame(GameRequest::CLOSE, 9);
    QVERIFY(mock.nextFrame());
    QVERIFY(mock.process.waitForFinished(5000));
    QCOMPARE(mock.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(mock.process.exitCode(), 0);
}

// What a game session keeps: AUDIO's values in the snapshot's audio, NATIVE_OPTIONS merged into
// the options it started from; DIAGNOSTICS serves its evidence file in pieces from the offset asked.
void tst_MockCore::gameSettingsAndEvidence()
{
    QTemporaryDir folder;
    QFile evidenceFile(folder.filePath(QStringLiteral("evidence.log")));
    QVERIFY(evidenceFile.open(QIODevice::WriteOnly));
    QByteArray evidence(70000, 'e');
    evidence[65536] = 'X';
    evidenceFile.write(evidence);
    evidenceFile.close();
    const mocktest::MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init"},
                                                 {"ORVANEL_MOCK_NATIVE_OPTIONS", R"({"audioStretch":true,"scale":1})"},
                                                 {"ORVANEL_MOCK_EVIDENCE", QFile::encodeName(evidenceFile.fileName())}});
    RunningMock mock(folder.path());
    mock.sendHello(mock.token);
    QVERIFY(mock.nextFrame());

    using protocol::GameRequest;
    mock.sendGame(GameRequest::OPEN, 2, "g");
    std::optional<ipc::Frame> frame = mock.nextFrame();
    QVERIFY(frame);
    QCOMPARE(frame->envelope.game_reply().snapshot().audio().volume(), 100u);
    QCOMPARE(frame->envelope.game_reply().snapshot().native_options(), std::string(R"({"audioStretch":true,"scale":1})"));

    GameRequest audio;
    audio.set_operation(GameRequest::AUDIO);
    audio.set_volume(250);
    audio.set_muted(true);
    mock.send(audio, 3);
    frame = mock.nextFrame();
    QVERIFY(frame);
    QCOMPARE(frame->envelope.game_reply().snapshot().audio().volume(), 250u);
    QVERIFY(frame->envelope.game_reply().snapshot().audio().muted());

    GameRequest options;
    options.set_operation(GameRequest::NATIVE_OPTIONS);
    options.set_native_options(R"({"audioStretch":false,"region":"china"})");
    mock.send(options, 4);
    frame = mock.nextFrame();
    QVERIFY(frame);
    QCOMPARE(QJsonDocument::fromJson(QByteArray::fromStdString(frame->envelope.game_reply().snapshot().native_options())).object(),
             (QJsonObject{{"audioStretch", false}, {"scale", 1}, {"region", "china"}}));
    QCOMPARE(frame->envelope.game_reply().snapshot().audio().volume(), 250u); // kept

    // Offsets as a client asks them: from the start, after the first piece, and past the end.
    const std::tuple<quint64, qsizetype, bool> pieces[] = {{0, 65536, true}, {65536, 70000 - 65536, true}, {70001, 0, false}};
    std::uint64_t id = 5;
    for (const auto &[offset, length, served] : pieces) {
        GameRequest request;
        request.set_operation(GameRequest::DIAGNOSTICS);
        request.set_diagnostic_offset(offset);
        mock.send(request, id);
        frame = mock.nextFrame();
        QVERIFY(frame);
        QCOMPARE(frame->id, id++);
        const protocol::GameReply &reply = frame->envelope.game_reply();
        QCOMPARE(reply.status() == protocol::ServiceResult::OK, served);
        QCOMPARE(reply.has_diagnostic(), served);
        if (!served)
            continue;
        QCOMPARE(reply.diagnostic().native_session(), quint64(1));
        QCOMPARE(reply.diagnostic().log_bytes(), quint64(70000));
        QCOMPARE(reply.diagnostic().log_offset(), offset);
        QCOMPARE(QByteArray::fromStdString(reply.diagnostic().log_chunk()), evidence.mid(qsizetype(offset), length));
    }
}

void tst_MockCore::withoutServiceInitialization()
{
    const mocktest::MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init"}});
    QProcess probe;
    probe.start(mocktest::mockCorePath(), {QStringLiteral("--orvanel-core-info")});
    QVERIFY(probe.waitForFinished(10000));
    const QJsonObject descriptor = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    QCOMPARE(descriptor.value("systemId").toString(), QStringLiteral("orvanel.mock"));
    QCOMPARE(descriptor.value("capabilities").toObject(),
             (QJsonObject{{"game.lifecycle", 1}, {"presentation.surface", 2}, {"core.configuration", 1}}));

    RunningMock mock;
    mock.sendHello(mock.token);
    const std::optional<ipc::Frame> answer = mock.nextFrame();
    QVERIFY(answer);
    QVERIFY(answer->envelope.has_server_hello());
    for (const protocol::Capability &capability : answer->envelope.server_hello().capabilities())
        QVERIFY(capability.id() != "service.initialization");
}

QTEST_GUILESS_MAIN(tst_MockCore)
#include "tst_mockcore.moc"
