// The mock core as a program: who it lets in, how it ends, its maintenance mode and its record.

#include "compatibility.h"
#include "frame.h"
#include "mockcorefixture.h"
#include "overlay_surface.h"
#include "serviceclient.h"
#include "serviceenvironment.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <csignal>
#include <functional>
#include <limits>
#include <tuple>

using namespace orvanel;

namespace {

// Reads a record file the core wrote as JSON Lines. The whole file is split at '\n' and each
// non-empty piece is parsed as one object, so the empty piece after the final newline is dropped.
// A file that cannot be opened gives an empty list, which the callers see as a wrong count. A line
// that is not a JSON object becomes an empty QJsonObject rather than an error.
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
    // Starts the core with the endpoint and token in its environment, then keeps retrying the
    // connection, because the socket only appears once the core listens. An empty gameWork selects
    // the service variables; a non-empty one selects the game variables and also passes the work
    // folder. A non-empty program runs that binary in place of the built mock, as MockCopy needs.
    // The QVERIFY and QCOMPARE here return from the constructor only, so on failure the test is
    // marked failed but the caller goes on with an unconnected socket.
    explicit RunningMock(const QString &gameWork = QString(), const QString &program = QString())
    {
        // The endpoint lies inside this object's own temporary folder, so every running mock gets
        // a socket path of its own, and that path disappears with the folder.
        endpoint = folder.filePath(QStringLiteral("ipc"));
        // The child gets the test's whole environment, so anything a MockEnvironment has set
        // beforehand reaches the core along with the variables added here.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString prefix = gameWork.isEmpty() ? QStringLiteral("ORVANEL_SERVICE_") : QStringLiteral("ORVANEL_GAME_");
        environment.insert(prefix + QStringLiteral("ENDPOINT"), endpoint);
        environment.insert(prefix + QStringLiteral("TOKEN"), token);
        if (!gameWork.isEmpty())
            environment.insert(QStringLiteral("ORVANEL_GAME_WORK"), gameWork);
        process.setProcessEnvironment(environment);
        process.start(program.isEmpty() ? mocktest::mockCorePath() : program, {});
        QVERIFY(process.waitForStarted(5000));
        QDeadlineTimer deadline(5000);
        // Each attempt waits at most 50 ms. A failed one is aborted to reset the socket before the
        // 20 ms pause and the next try, for at most five seconds in all.
        while (socket.state() != QLocalSocket::ConnectedState && !deadline.hasExpired()) {
            socket.connectToServer(endpoint);
            if (!socket.waitForConnected(50)) {
                socket.abort();
                QTest::qWait(20);
            }
        }
        // Still unconnected after the deadline means the core never listened or exited early.
        QCOMPARE(socket.state(), QLocalSocket::ConnectedState);
    }

    // The request id 1 goes both into the envelope and into the frame header, and the core's
    // answer to the hello comes back under id 1, as acceptsItsToken checks.
    // compat::fillFrontendHello completes the hello after the version, role and token are set.
    // Waiting for the bytes to be written puts the hello on the wire before the caller starts
    // waiting for an answer.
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

    // A shortcut for requests that need only an operation and a game. The default empty game id is
    // what CATALOG, OPEN_CORE and CLOSE are sent with in these tests.
    void sendGame(protocol::GameRequest::Operation operation, std::uint64_t id, const std::string &game = {})
    {
        protocol::GameRequest request;
        request.set_operation(operation);
        request.set_game_id(game);
        sendGame(request, id);
    }

    // The id is written both as the envelope's request id and as the frame id. Replies come back
    // under the same id, which callers compare to tell a reply from an event sent under id 0.
    void sendGame(const protocol::GameRequest &request, std::uint64_t id)
    {
        protocol::Envelope envelope;
        envelope.set_request_id(id);
        *envelope.mutable_game_request() = request;
        socket.write(ipc::encodeFrame(envelope, id));
        QVERIFY(socket.waitForBytesWritten(5000));
    }

    // Every frame that arrives within the time.
    QList<ipc::Frame> framesWithin(int milliseconds)
    {
        // Runs for the whole time even when nothing arrives, so callers also use it as a timed
        // wait that drains events. Frames already in inbox are decoded first. The socket is read
        // only when none decodes, with a 20 ms wait when nothing is pending, and a frame still
        // incomplete at the deadline stays in inbox for the next call.
        QList<ipc::Frame> frames;
        QDeadlineTimer deadline(milliseconds);
        while (!deadline.hasExpired()) {
            if (std::optional<ipc::Frame> frame = ipc::decodeFrame(inbox, nullptr)) {
                frames.append(*frame);
                continue;
            }
            if (socket.bytesAvailable() == 0)
                socket.waitForReadyRead(20);
            inbox += socket.readAll();
        }
        return frames;
    }

    // Returns the first whole frame within five seconds, decoding from the same inbox as
    // framesWithin. It gives up early once nothing is buffered, a 50 ms wait brings nothing and
    // the socket is no longer connected, as when the core has exited. The final decode still
    // catches a frame completed by the last read. The result is empty on timeout, or on hang-up
    // without a whole frame.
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

    // Members are destroyed in reverse order: inbox, then socket (closing the connection), then
    // process, whose destructor kills a core still running, and last the folder with the endpoint
    // inside it.
    QTemporaryDir folder;
    QString endpoint;
    // The token handed to the core and, by default, presented in the hello. refusesAnotherToken
    // presents one of the same length with other characters.
    const QString token = QString(64, QLatin1Char('7'));
    QProcess process;
    QLocalSocket socket;
    // Bytes read from the socket but not yet decoded. framesWithin and nextFrame share it, so
    // neither loses what the other has read.
    QByteArray inbox;
};

} // namespace

// QtTest runs each private slot as a test. A slot ending in _data supplies the rows for the slot
// of the same name, which reads them with QFETCH. Each test starts mock core processes of its own.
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
    void gameModeInput();
    void overlayPresenter();
    void controlledPointerFollowsItsFile();
    void pointerPreviewShowsOnAbsoluteAxes();
    void gameSettingsAndEvidence();
    void gameTools();
    void coreWideSettingsPersist();
    void coreSettingsSessionEvents_data();
    void coreSettingsSessionEvents();
    void gameOptionsFromTheCatalogue();
    void readOnlyCoreSettings();
    void launchOptionsAndCards_data();
    void launchOptionsAndCards();
    void gameToolsPatchesFail();
    void cardDocuments();
    void cardTemplatesAndFormatRules();
    void racingCardRules_data();
    void racingCardRules();
    void withoutServiceInitialization();
    void setupFileBesideTheProgram();
    void setupFileMakesTheGameCore();
    void unusableSetupFile();
    void helperCommandLines_data();
    void helperCommandLines();
    void dataLocationsHelper_data();
    void dataLocationsHelper();
    void validationJobsAnswerLikeTheHelpers();
    void addonJobNeedsItsApproval();
};

// The right token gets a server hello under the hello's id 1, naming the core and carrying host
// requirements; setupFileBesideTheProgram shows a behaviour flag that leaves them out.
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

// A token of the same length but other characters is answered with an error, and the core then
// exits with code 1.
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

// SIGTERM goes straight to the core's process id through POSIX kill. The core must end normally,
// not by a crash, and with code 0.
void tst_MockCore::politeStopExitsZero()
{
    RunningMock mock;
    ::kill(pid_t(mock.process.processId()), SIGTERM);
    QVERIFY(mock.process.waitForFinished(5000));
    QCOMPARE(mock.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(mock.process.exitCode(), 0);
}

// Once the handshake is done, closing the client's side of the connection is enough to end the
// core, with code 0.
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

// Writes the script into the given folder and returns its path, or an empty string when the file
// cannot be opened or the write comes up short. The QFile closes when it goes out of scope, so the
// content is on disk before any core is started.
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
    // Payload bytes that form no envelope at all. They are sent as Base64 in the script, and the
    // core must pass them on unchanged.
    const QByteArray garbage = QByteArrayLiteral("not an envelope");
    // Two frames answer the HELLO. The first has the fixed id 9. The second has the id "request",
    // which is expected back as the hello's id 1, and an empty envelope, which gives a frame with
    // an empty payload.
    const QByteArray script = R"({"formatVersion":1,"operations":{"HELLO":[{"frames":[
        {"id":9,"envelope":")" + garbage.toBase64() + R"("},{"id":"request","envelope":""}]}]}})";
    QTemporaryDir folder;
    // Set before RunningMock, so the variable is in the environment it copies for the core.
    mocktest::MockEnvironment environment({{"ORVANEL_MOCK_SCRIPT", QFile::encodeName(writeScript(folder, script))}});
    RunningMock mock;
    mock.sendHello(mock.token);
    // The expected bytes are built with encodePayloadFrame rather than encodeFrame, because the
    // first payload is no envelope and cannot be made from one.
    const QByteArray expected = ipc::encodePayloadFrame(garbage, 9) + ipc::encodePayloadFrame(QByteArray(), 1);
    QByteArray received;
    QDeadlineTimer deadline(5000);
    // Raw bytes are read until at least the expected length has arrived, with no decoding, since
    // the check is on the exact bytes and not on decoded envelopes.
    while (received.size() < expected.size() && !deadline.hasExpired()) {
        mock.socket.waitForReadyRead(50);
        received += mock.socket.readAll();
    }
    // Comparing hex strings makes a mismatch readable in the failure message.
    QCOMPARE(received.toHex(), expected.toHex());
}

// Each row is a broken script and the reason the core must print after its fixed prefix. Steps are
// numbered from 1 and named by their operation; "second step broken" shows that a later step is
// checked even when the first is fine. An exit code of 256 is refused like a malformed "then". A
// frame id given as the text "1" is refused, while the text "request" is accepted.
void tst_MockCore::unreadableScript_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("reason");
    // A well-formed frame, used as the valid first step of the last row.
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
    // The environment is built by hand rather than with RunningMock, which would spend five
    // seconds waiting for a connection that never comes. The core must exit with code 2 before it
    // creates its endpoint.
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
    // No socket file at the endpoint shows that the script was checked before the core began to
    // listen.
    QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("ipc"))));
}

// Each row gives the behaviour flags, what goes to standard input, and the exact standard output,
// standard error and exit code expected once input has ended. Without flags the core prints READY
// and exits 0 on a "release" line, or exits 2 when input ends without one. The busy rows refuse
// with exit 1 and print their reason to standard error, bytes that are not UTF-8 included. The
// flood row prints 8192 bytes.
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
    // No environment is set on this QProcess, so it passes on the test's own, and the flags reach
    // the core through it.
    process.start(mocktest::mockCorePath(), {QStringLiteral("--orvanel-maintenance")});
    QVERIFY(process.waitForStarted(5000));
    // The input is written at once and standard input is then closed, so the core sees end of
    // input right after the last line.
    process.write(input);
    process.closeWriteChannel();
    // For -1, output is read until at least the expected bytes have arrived. The core must still
    // be running 300 ms later; it is then killed and waited for, so no process is left behind.
    if (exitCode < 0) {
        // It says it is ready and then stays, whatever it is sent.
        QByteArray said;
        while (said.size() < output.size() && process.waitForReadyRead(5000))
            said += process.readAllStandardOutput();
        QCOMPARE(said, output);
        QVERIFY(!process.waitForFinished(300));
        process.kill();
        QVERIFY(process.waitForFinished(5000));
        return;
    }
    // Otherwise both streams are compared in full only after a normal exit, so any extra byte
    // printed late still fails the test.
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    QCOMPARE(process.readAllStandardOutput(), output);
    QCOMPARE(process.readAllStandardError(), errors);
}

// Runs maintenance mode with a record file and expects exactly three records: one start record,
// then one input record for each line read.
void tst_MockCore::recordsStartsAndMaintenanceInput()
{
    QTemporaryDir folder;
    const QString recordFile = folder.filePath(QStringLiteral("record.jsonl"));
    const mocktest::MockEnvironment environment(
        {{"ORVANEL_MOCK_RECORD", QFile::encodeName(recordFile)}, {"ORVANEL_MOCK_SYSTEM", "orvanel.recorded"}});
    QProcess process;
    // The working directory is set to the folder, so the start record can be checked against a
    // known path.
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
    // The recorded environment holds only variables whose names begin with "ORVANEL_", as the loop
    // below checks for every key, not the whole environment of the process.
    const QJsonObject variables = lines.at(0).value("environment").toObject();
    QCOMPARE(variables.value("ORVANEL_MOCK_SYSTEM").toString(), QStringLiteral("orvanel.recorded"));
    QCOMPARE(variables.value("ORVANEL_MOCK_RECORD").toString(), recordFile);
    for (auto it = variables.begin(); it != variables.end(); ++it)
        QVERIFY2(it.key().startsWith("ORVANEL_"), qPrintable(it.key()));
    // Input lines are recorded without their newline, each as a record of its own, in the order
    // read.
    QCOMPARE(lines.at(1), (QJsonObject{{"event", "input"}, {"line", "hello"}}));
    QCOMPARE(lines.at(2), (QJsonObject{{"event", "input"}, {"line", "release"}}));
}

// One capability list, edited by "ORVANEL_MOCK_CAPABILITIES", for the descriptor and the hello alike.
void tst_MockCore::capabilityEdits_data()
{
    // The edit string is a comma list. "id:version" adds an entry or replaces its version, "-id"
    // removes one, a space after a comma is allowed, and removing an unknown id is no error.
    // Traced on the second row, starting from the four defaults: "game.diagnostics:1" adds an
    // entry, "-game.lifecycle" removes one, "presentation.surface:1" lowers 2 to 1 and "-no.such"
    // changes nothing, which leaves four entries.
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

// The same expected set is checked twice: in the descriptor printed by --orvanel-core-info and in
// the capabilities of a live server hello. This keeps the two from drifting apart.
void tst_MockCore::capabilityEdits()
{
    QFETCH(QByteArray, edits);
    QFETCH(QJsonObject, capabilities);
    // The edits apply both to the probe and to the RunningMock below, since both start while this
    // object is alive.
    const mocktest::MockEnvironment environment({{"ORVANEL_MOCK_CAPABILITIES", edits}});
    QProcess probe;
    probe.start(mocktest::mockCorePath(), {QStringLiteral("--orvanel-core-info")});
    QVERIFY(probe.waitForFinished(10000));
    QCOMPARE(QJsonDocument::fromJson(probe.readAllStandardOutput()).object().value("capabilities").toObject(), capabilities);

    RunningMock mock;
    mock.sendHello(mock.token);
    const std::optional<ipc::Frame> answer = mock.nextFrame();
    QVERIFY(answer);
    // The hello's capabilities are turned into an id-to-version object, so they compare directly
    // with the descriptor's JSON. A repeated id would keep only its last version.
    QJsonObject announced;
    for (const protocol::Capability &capability : answer->envelope.server_hello().capabilities())
        announced.insert(QString::fromStdString(capability.id()), int(capability.version()));
    QCOMPARE(announced, capabilities);
}

// An entry with neither a version nor a leading minus is refused: the probe exits with code 2 and
// names the entry on standard error.
void tst_MockCore::unreadableCapabilities()
{
    const mocktest::MockEnvironment environment({{"ORVANEL_MOCK_CAPABILITIES", "game.lifecycle"}});
    QProcess probe;
    probe.start(mocktest::mockCorePath(), {QStringLiteral("--orvanel-core-info")});
    QVERIFY(probe.waitForFinished(10000));
    QCOMPARE(probe.exitCode(), 2);
    QCOMPARE(probe.readAllStandardError(), QByteArray("orvanel_mock_core: invalid capability entry \"game.lifecycle\"\n"));
}

// A valid token with a role other than the front end is refused with an error, after which the
// core exits. Its exit code is not checked here.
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
    // work is both the game work folder and, through ORVANEL_GAME_PACKAGE, the package folder. The
    // catalogue is read from installed-games.json inside it.
    QTemporaryDir work;
    QFile catalogue(work.filePath(QStringLiteral("installed-games.json")));
    QVERIFY(catalogue.open(QIODevice::WriteOnly));
    // Only the first game declares inputSupported. "p2" has no documents and stays without input,
    // while "p3" gains input from the documents made below. The browser object is passed on as
    // compact JSON text.
    catalogue.write(R"({"formatVersion":1,"core":"igspc","games":[
        {"nativeGameId":"rf5_m102cn","title":"Racing 5","region":"china","inputSupported":true,"browser":{"tile":1}},
        {"nativeGameId":"p2"},{"nativeGameId":"p3"}]})");
    catalogue.close();
    // A game the list says nothing of input for supports it when the package has its documents.
    QVERIFY(QDir(work.path()).mkpath(QStringLiteral("input/p3")));
    QFile documents(work.filePath(QStringLiteral("input/p3/actions.json")));
    QVERIFY(documents.open(QIODevice::WriteOnly));
    documents.close();
    // info-no-service-init is the flag that withoutServiceInitialization shows removing
    // service.initialization from the capabilities.
    const mocktest::MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init"},
                                                 {"ORVANEL_GAME_PACKAGE", QFile::encodeName(work.path())}});
    // A non-empty work folder makes RunningMock use the game endpoint variables.
    RunningMock mock(work.path());
    mock.sendHello(mock.token);
    std::optional<ipc::Frame> frame = mock.nextFrame();
    QVERIFY(frame && frame->envelope.has_server_hello());

    using protocol::GameRequest;
    mock.sendGame(GameRequest::OPEN_CORE, 2);
    frame = mock.nextFrame();
    QVERIFY(frame);
    // The snapshot revision goes from 1 after OPEN_CORE to 2 after OPEN.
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

    // CATALOG lists the three games in catalogue order.
    mock.sendGame(GameRequest::CATALOG, 4);
    frame = mock.nextFrame();
    QVERIFY(frame);
    const auto &games = frame->envelope.game_reply().games();
    QCOMPARE(games.size(), 3);
    QCOMPARE(games.at(0).id(), std::string("rf5_m102cn"));
    QCOMPARE(games.at(0).title(), std::string("Racing 5"));
    QCOMPARE(games.at(0).region(), std::string("china"));
    QVERIFY(games.at(0).input_supported());
    QCOMPARE(games.at(0).browser_metadata(), std::string(R"({"tile":1})"));
    QCOMPARE(games.at(1).id(), std::string("p2"));
    QVERIFY(!games.at(1).input_supported());
    QVERIFY(games.at(2).input_supported());

    // Each operation gets its reply first, then two state events under frame id 0. The request ids
    // are 5 for START and 7 for STOP, because eventId has reached 2 after the first step.
    // native_session must read 1, 2, 3 and 4 across the four events in order.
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
            // Only the RUNNING event is checked for a ready window and 60 frames per second.
            if (state == protocol::RUNTIME_STATE_RUNNING) {
                QVERIFY(frame->envelope.game_event().window_ready());
                QCOMPARE(frame->envelope.game_event().fps(), 60.0);
            }
        }
    }

    // CLOSE is answered, and then the core exits normally with code 0.
    mock.sendGame(GameRequest::CLOSE, 9);
    QVERIFY(mock.nextFrame());
    QVERIFY(mock.process.waitForFinished(5000));
    QCOMPARE(mock.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(mock.process.exitCode(), 0);
}

// With overlay-presenter the running game asks for its overlay only after an event past 60
// frames, takes every ready frame, asks again half a second after the front end ends the overlay
// (a new generation each time) and never once the game has stopped.
void tst_MockCore::overlayPresenter()
{
    namespace header = harlix::overlay_header;
    // The overlay file is opened in the work folder with its generation set to 4 before the core
    // starts, so the first request can be seen to raise it to 5.
    QTemporaryDir work;
    const QString overlayPath = work.filePath(QStringLiteral("overlay"));
    harlix::overlay_surface surface;
    QVERIFY(surface.open(overlayPath.toStdString(), true));
    surface.store(header::overlay_generation, 4);
    // ORVANEL_OVERLAY_FILE gives the core the overlay's path, and overlay-presenter is the flag
    // that makes it ask for the overlay.
    const mocktest::MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init,overlay-presenter"},
                                                 {"ORVANEL_OVERLAY_FILE", QFile::encodeName(overlayPath)}});
    RunningMock mock(work.path());
    mock.sendHello(mock.token);
    std::optional<ipc::Frame> frame = mock.nextFrame();
    QVERIFY(frame && frame->envelope.has_server_hello());

    using protocol::GameRequest;
    mock.sendGame(GameRequest::OPEN, 2, "wcombat");
    QVERIFY(mock.nextFrame());
    // Opening a game alone does not make it ask.
    QCOMPARE(surface.load(header::overlay_requested), 0u);
    mock.sendGame(GameRequest::START, 3, "wcombat");
    // The events up to the request, and those already sent when it is seen (the next comes
    // 100 ms later): the event that reports the game past 60 frames goes out before the request.
    quint64 reportedFrames = 0;
    bool windowReady = false;
    // Keeps the highest frame count, and whether any event reported a ready window, over every
    // event that arrives within the time given.
    const auto readEvents = [&](int milliseconds) {
        for (const ipc::Frame &event : mock.framesWithin(milliseconds)) {
            reportedFrames = std::max<quint64>(reportedFrames, event.envelope.game_event().source_frames());
            windowReady = windowReady || event.envelope.game_event().window_ready();
        }
    };
    // Events are drained in 10 ms batches while the request word is polled, for at most five
    // seconds, so the event that crosses 60 frames is among those read.
    QDeadlineTimer deadline(5000);
    while (surface.load(header::overlay_requested) == 0 && !deadline.hasExpired())
        readEvents(10);
    QCOMPARE(surface.load(header::overlay_requested), 1u);
    // 20 ms more picks up events sent before the request was seen.
    readEvents(20);
    QVERIFY(windowReady);
    QVERIFY2(reportedFrames > 60, QByteArray::number(reportedFrames));
    // With the request the core sets the surface to 1024 by 768 at a scale of 1000 thousandths,
    // raises the generation by one from 4 to 5, and gives the overlay input focus.
    QCOMPARE(surface.load(header::surface_width), 1024u);
    QCOMPARE(surface.load(header::surface_height), 768u);
    QCOMPARE(surface.load(header::scale_milli), 1000u);
    QCOMPARE(surface.load(header::overlay_generation), 5u);
    QCOMPARE(surface.load(header::input_focus), 1u);

    // Both slots published: both are taken and handed back free; a slot being written is left.
    const std::size_t first = harlix::overlay_layout::overlay_slot(0);
    const std::size_t second = harlix::overlay_layout::overlay_slot(1);
    // claim_slot marks a slot as being written and publish_slot marks it ready. The core hands a
    // ready slot back as free within a second, and leaves a slot that is still being written alone
    // until it is published.
    QVERIFY(surface.claim_slot(first));
    surface.publish_slot(first);
    QVERIFY(surface.claim_slot(second));
    QTRY_COMPARE_WITH_TIMEOUT(surface.load(first), harlix::overlay_slot_word::free, 1000);
    QCOMPARE(surface.load(second), harlix::overlay_slot_word::writing);
    surface.publish_slot(second);
    QTRY_COMPARE_WITH_TIMEOUT(surface.load(second), harlix::overlay_slot_word::free, 1000);

    // The front end ends the overlay: asked again after half a second, not before.
    QElapsedTimer cleared;
    // The timer starts right after the clear, so the 500 ms floor checked below measures the
    // core's own delay.
    surface.store(header::overlay_requested, 0);
    cleared.start();
    QTRY_COMPARE_WITH_TIMEOUT(surface.load(header::overlay_requested), 1u, 2000);
    QVERIFY2(cleared.elapsed() >= 500, QByteArray::number(cleared.elapsed()));
    // Asking again raises the generation once more, from 5 to 6.
    QCOMPARE(surface.load(header::overlay_generation), 6u);

    // A stopped game asks for nothing.
    mock.sendGame(GameRequest::STOP, 4, "wcombat");
    // The stop is waited for through its STOPPED event, reading 20 ms batches for at most five
    // seconds.
    bool stopped = false;
    for (QDeadlineTimer stopping(5000); !stopped && !stopping.hasExpired();) {
        for (const ipc::Frame &event : mock.framesWithin(20))
            stopped = stopped || event.envelope.game_event().state() == protocol::RUNTIME_STATE_STOPPED;
    }
    QVERIFY(stopped);
    // After the stop the request word is cleared again and a whole second passes while events
    // drain, twice the half-second delay above. The word and the generation must stay as they
    // were.
    surface.store(header::overlay_requested, 0);
    mock.framesWithin(1000);
    QCOMPARE(surface.load(header::overlay_requested), 0u);
    QCOMPARE(surface.load(header::overlay_generation), 6u);
}

void tst_MockCore::gameModeInput()
{
    // The folder is both the work and the package folder, with the game state in its own "state"
    // subfolder. The inventory lists one device, with id 5, which the role assignment below uses.
    QTemporaryDir folder;
    const QString state = folder.filePath(QStringLiteral("state"));
    QFile inventory(folder.filePath(QStringLiteral("inventory.json")));
    QVERIFY(inventory.open(QIODevice::WriteOnly));
    inventory.write(R"({"devices":[{"id":5,"backend":"xinput","key":"pad-0","kind":2,
                       "elements":[{"kind":2,"index":0}]}]})");
    inventory.close();
    const QString record = folder.filePath(QStringLiteral("record.jsonl"));
    const mocktest::MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init"},
                                                 {"ORVANEL_GAME_PACKAGE", QFile::encodeName(folder.path())},
                                                 {"ORVANEL_GAME_STATE", QFile::encodeName(state)},
                                                 {"ORVANEL_MOCK_INPUT_INVENTORY", QFile::encodeName(inventory.fileName())},
                                                 {"ORVANEL_MOCK_RECORD", QFile::encodeName(record)}});
    RunningMock mock(folder.path());
    mock.sendHello(mock.token);
    QVERIFY(mock.nextFrame());

    // The running game's input documents: the built-in light-gun game.
    using protocol::GameRequest;
    // "gun-game" is served from the core's built-in documents, not from the package folder.
    mock.sendGame(GameRequest::INPUT_READ, 2, "gun-game");
    std::optional<ipc::Frame> frame = mock.nextFrame();
    QVERIFY(frame);
    const protocol::GameInputDocument read = frame->envelope.game_reply().input_document();
    QJsonObject profile = QJsonDocument::fromJson(QByteArray::fromStdString(read.profile())).object();
    QCOMPARE(profile.value("game").toString(), QStringLiteral("gun-game"));
    QCOMPARE(profile.value("version").toInt(), 7);
    QVERIFY(QJsonDocument::fromJson(QByteArray::fromStdString(read.actions())).object().contains("aim"));
    QCOMPARE(read.keyboard_size(), 228); // the keyboard usages 4 to 231

    // The saved profile is the one read, with "roles" and "bindings" emptied. It goes out with the
    // revision read, and the reply's revision is one higher.
    GameRequest save;
    save.set_operation(GameRequest::INPUT_SAVE);
    save.set_game_id("gun-game");
    profile.insert("roles", QJsonArray());
    profile.insert("bindings", QJsonArray());
    save.set_input_profile(QJsonDocument(profile).toJson(QJsonDocument::Compact).toStdString());
    save.set_input_revision(read.revision());
    // One role, "p1", is assigned to the inventory's device 5; the CATALOG reply below lists it.
    protocol::InputRoleAssignment *role = save.add_role_assignments();
    role->set_role("p1");
    role->set_device_id(5);
    mock.sendGame(save, 3);
    frame = mock.nextFrame();
    QVERIFY(frame);
    QCOMPARE(frame->envelope.game_reply().status(), protocol::ServiceResult::OK);
    QVERIFY(frame->envelope.game_reply().input_document().saved());
    QVERIFY(frame->envelope.game_reply().input_document().applied());
    QCOMPARE(frame->envelope.game_reply().input_document().revision(), read.revision() + 1);

    mock.sendGame(GameRequest::INPUT_READ, 4, "gun-game");
    frame = mock.nextFrame();
    QVERIFY(frame);
    // The second read gives back the saved profile as the exact text sent, which is the compact
    // JSON made above.
    QCOMPARE(frame->envelope.game_reply().input_document().profile(), save.input_profile());

    // Live requests answer from the inventory, with the saved role assignment.
    GameRequest live;
    live.set_operation(GameRequest::INPUT_LIVE);
    live.mutable_input_request()->set_operation(protocol::InputRequest::CATALOG);
    mock.sendGame(live, 5);
    frame = mock.nextFrame();
    QVERIFY(frame);
    const protocol::InputReply &catalog = frame->envelope.game_reply().input_reply();
    QCOMPARE(catalog.status(), protocol::InputReply::OK);
    QCOMPARE(catalog.catalog().devices_size(), 1);
    QCOMPARE(catalog.catalog().roles_size(), 1);
    QCOMPARE(catalog.catalog().roles(0).device_id(), quint64(5));
    // MONITOR on handle 99, which the inventory does not hold, is answered with UNAVAILABLE.
    live.mutable_input_request()->set_operation(protocol::InputRequest::MONITOR);
    live.mutable_input_request()->set_handle(99);
    mock.sendGame(live, 6);
    frame = mock.nextFrame();
    QVERIFY(frame);
    QCOMPARE(frame->envelope.game_reply().input_reply().status(), protocol::InputReply::UNAVAILABLE);

    // Only INPUT_LIVE requests leave "inputRequest" records, each named by its input operation, in
    // order. The reads and the save above add no records of that kind.
    QStringList recorded;
    for (const QJsonObject &line : recordLines(record)) {
        if (line.value("event") == QLatin1String("inputRequest"))
            recorded.append(line.value("operation").toString());
    }
    QCOMPARE(recorded, (QStringList{"CATALOG", "MONITOR"}));
}

namespace {

// A live request of the running game, answered through INPUT_LIVE.
std::optional<protocol::InputReply> liveReply(RunningMock &mock, const protocol::InputRequest &request, std::uint64_t id)
{
    // Wraps an input request in an INPUT_LIVE game request and takes the next frame as its reply.
    // The result is empty only when no frame arrives; a frame that is no game reply gives a
    // default input reply. It therefore suits moments when no events are under way.
    protocol::GameRequest live;
    live.set_operation(protocol::GameRequest::INPUT_LIVE);
    *live.mutable_input_request() = request;
    mock.sendGame(live, id);
    const std::optional<ipc::Frame> frame = mock.nextFrame();
    if (!frame)
        return std::nullopt;
    return frame->envelope.game_reply().input_reply();
}

// Asks for the monitor of one device handle. The result is empty when no frame arrives or the
// status is not OK, so an unknown handle and a missing reply look the same to the caller.
std::optional<protocol::InputMonitor> monitorOf(RunningMock &mock, quint64 device, std::uint64_t id)
{
    protocol::InputRequest request;
    request.set_operation(protocol::InputRequest::MONITOR);
    request.set_handle(device);
    const std::optional<protocol::InputReply> reply = liveReply(mock, request, id);
    if (!reply || reply->status() != protocol::InputReply::OK)
        return std::nullopt;
    return reply->monitor();
}

// QSaveFile writes to a temporary file and puts it in place on commit, so the core never reads a
// file the test has half written; the half document below is written whole on purpose. A failure
// returns from this helper only, and the test is marked failed.
void writeText(const QString &path, const QByteArray &text)
{
    QSaveFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    QVERIFY(file.commit());
}

} // namespace

// A device marked "control" is a relative pointer that keeps moving a little while its state
// folder's "control.json" is absent or says so, an unidentified one without motion while it says
// {"relative": false}; a file it cannot parse leaves the last state, and every change is seen.
void tst_MockCore::controlledPointerFollowsItsFile()
{
    // Device 2 is the controlled pointer, with two relative axes (kind 3) and a button. Device 3
    // has a button and no axes.
    QTemporaryDir folder;
    const QString state = folder.filePath(QStringLiteral("state"));
    QVERIFY(QDir().mkpath(state));
    const QString inventory = folder.filePath(QStringLiteral("inventory.json"));
    writeText(inventory, R"({"devices":[{"id":2,"backend":"pointer","key":"pointer-2","kind":1,"control":true,"captured":true,
                             "elements":[{"kind":3,"index":0},{"kind":3,"index":1},{"kind":1,"index":0}]},
                            {"id":3,"backend":"raw","key":"buttons","kind":3,"elements":[{"kind":1,"index":0}]}]})");
    const mocktest::MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init"},
                                                 {"ORVANEL_GAME_PACKAGE", QFile::encodeName(folder.path())},
                                                 {"ORVANEL_GAME_STATE", QFile::encodeName(state)},
                                                 {"ORVANEL_MOCK_INPUT_INVENTORY", QFile::encodeName(inventory)}});
    RunningMock mock(folder.path());
    mock.sendHello(mock.token);
    QVERIFY(mock.nextFrame());
    // Request ids count up from 2, and every monitor call takes the next one.
    std::uint64_t id = 1;
    // The relative axes' samples of two MONITORs in a row: both axes, new each time, near 0.
    const auto moving = [&]() {
        // Returns 1 when both monitors show exactly two new, valid samples of kind 3 with totals
        // within 1, and 0 when both show none. It returns -1 for anything else, such as a failed
        // request or one monitor moving and the other not. A sample counts as new when its
        // sequence is past that of the first monitor's first sample.
        const std::optional<protocol::InputMonitor> first = monitorOf(mock, 2, ++id);
        const std::optional<protocol::InputMonitor> second = monitorOf(mock, 2, ++id);
        if (!first || !second)
            return -1;
        if (first->samples_size() == 0 && second->samples_size() == 0)
            return 0;
        if (first->samples_size() != 2 || second->samples_size() != 2)
            return -1;
        for (const protocol::InputCoordinateSample &sample : second->samples()) {
            if (sample.element().kind() != 3 || !sample.valid() || std::abs(sample.total()) > 1
                || sample.sequence() <= first->samples(0).sequence())
                return -1;
        }
        return 1;
    };
    // control.json is looked for in the state folder. Each step below writes it whole and checks
    // the pointer on the next two monitors.
    const QString control = QDir(state).filePath(QStringLiteral("control.json"));
    QCOMPARE(moving(), 1); // no file yet
    writeText(control, R"({"relative":false})");
    QCOMPARE(moving(), 0);
    writeText(control, R"({"relative":)"); // half a document keeps the last state
    QCOMPARE(moving(), 0);
    writeText(control, R"({"relative":true})");
    QCOMPARE(moving(), 1);
    writeText(control, R"({"relative":false})");
    QCOMPARE(moving(), 0);
    QVERIFY(QFile::remove(control));
    QCOMPARE(moving(), 1);

    // Other devices never move on their own.
    const std::optional<protocol::InputMonitor> buttons = monitorOf(mock, 3, ++id);
    QVERIFY(buttons);
    QCOMPARE(buttons->samples_size(), 0);
}

// A valid POINTER_PREVIEW of a pointer-domain-1 device shows as its absolute axes 0 and 1 in the
// MONITOR replies after it, in place of what the inventory says; an invalid one takes it away.
// Other devices refuse the preview.
void tst_MockCore::pointerPreviewShowsOnAbsoluteAxes()
{
    // Device 41 has pointer domain 1, absolute axes (kind 4) and a button, with inventory values
    // for axis 0 and the button. Device 21 has only relative axes and no pointer domain.
    QTemporaryDir folder;
    const QString inventory = folder.filePath(QStringLiteral("inventory.json"));
    writeText(inventory, R"({"devices":[{"id":41,"backend":"viper-window","key":"main","kind":1,"pointerDomain":1,
                             "elements":[{"kind":4,"index":0},{"kind":4,"index":1},{"kind":1,"index":0}],
                             "values":[{"element":{"kind":4,"index":0},"value":0.1},{"element":{"kind":1,"index":0},"value":1}]},
                            {"id":21,"backend":"raw","key":"mouse","kind":1,
                             "elements":[{"kind":3,"index":0},{"kind":3,"index":1}]}]})");
    // Here the state folder is the folder itself.
    const mocktest::MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init"},
                                                 {"ORVANEL_GAME_PACKAGE", QFile::encodeName(folder.path())},
                                                 {"ORVANEL_GAME_STATE", QFile::encodeName(folder.path())},
                                                 {"ORVANEL_MOCK_INPUT_INVENTORY", QFile::encodeName(inventory)}});
    RunningMock mock(folder.path());
    mock.sendHello(mock.token);
    QVERIFY(mock.nextFrame());
    std::uint64_t id = 1;
    // The values of the window pointer as "kind:index=value".
    const auto values = [&]() {
        // The list is sorted, so the order in which the core lists its values does not matter. A
        // failed monitor gives an empty list.
        QStringList shown;
        if (const std::optional<protocol::InputMonitor> monitor = monitorOf(mock, 41, ++id)) {
            for (const protocol::InputValue &value : monitor->values())
                shown << QStringLiteral("%1:%2=%3").arg(value.element().kind()).arg(value.element().index()).arg(value.value());
        }
        shown.sort();
        return shown;
    };
    // Sends a POINTER_PREVIEW and returns its status as an int, or -1 when no reply arrives, so
    // statuses compare as plain numbers.
    const auto preview = [&](quint64 device, float x, float y, bool valid) {
        protocol::InputRequest request;
        request.set_operation(protocol::InputRequest::POINTER_PREVIEW);
        request.set_handle(device);
        request.set_x(x);
        request.set_y(y);
        request.set_valid(valid);
        const std::optional<protocol::InputReply> reply = liveReply(mock, request, ++id);
        return reply ? int(reply->status()) : -1;
    };

    // Before any preview the inventory's values show: the button at 1 and axis 0 at 0.1, with no
    // value for axis 1.
    const QStringList inventoryValues{"1:0=1", "4:0=0.1"};
    QCOMPARE(values(), inventoryValues);
    QCOMPARE(preview(41, 0.25f, 0.75f, true), int(protocol::InputReply::OK));
    // A valid preview replaces axis 0 with x and adds axis 1 with y; the button keeps its
    // inventory value.
    QCOMPARE(values(), (QStringList{"1:0=1", "4:0=0.25", "4:1=0.75"}));
    QCOMPARE(values(), (QStringList{"1:0=1", "4:0=0.25", "4:1=0.75"})); // it stays until the next preview
    // An invalid preview is answered OK but takes the preview away, whatever its coordinates.
    QCOMPARE(preview(41, 0.5f, 0.5f, false), int(protocol::InputReply::OK));
    QCOMPARE(values(), inventoryValues);
    // A device without the pointer domain refuses with INVALID, and an unknown one with
    // UNAVAILABLE.
    QCOMPARE(preview(21, 0.25f, 0.75f, true), int(protocol::InputReply::INVALID));
    QCOMPARE(preview(99, 0.25f, 0.75f, true), int(protocol::InputReply::UNAVAILABLE));
}

// What a game session keeps: AUDIO's values in the snapshot's audio, NATIVE_OPTIONS merged into
// the options it started from; DIAGNOSTICS serves its evidence file in pieces from the offset asked.
void tst_MockCore::gameSettingsAndEvidence()
{
    QTemporaryDir folder;
    QFile evidenceFile(folder.filePath(QStringLiteral("evidence.log")));
    QVERIFY(evidenceFile.open(QIODevice::WriteOnly));
    // The file holds 70000 bytes with one 'X' at offset 65536, the first byte of the second piece,
    // so a piece that starts or ends one byte off no longer matches.
    QByteArray evidence(70000, 'e');
    evidence[65536] = 'X';
    evidenceFile.write(evidence);
    evidenceFile.close();
    // The native options give what the session starts from, and the evidence path names the file
    // that DIAGNOSTICS serves.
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
    // A new session's volume is 100 before any AUDIO request.
    QCOMPARE(frame->envelope.game_reply().snapshot().audio().volume(), 100u);
    QCOMPARE(frame->envelope.game_reply().snapshot().native_options(), std::string(R"({"audioStretch":true,"scale":1})"));

    GameRequest audio;
    audio.set_operation(GameRequest::AUDIO);
    // 250 is taken as sent: the snapshot after it shows 250 and muted, with no limit of 100
    // applied.
    audio.set_volume(250);
    audio.set_muted(true);
    mock.sendGame(audio, 3);
    frame = mock.nextFrame();
    QVERIFY(frame);
    QCOMPARE(frame->envelope.game_reply().snapshot().audio().volume(), 250u);
    QVERIFY(frame->envelope.game_reply().snapshot().audio().muted());

    // The options are merged, not replaced: keys sent replace their values and keys not sent stay.
    // Traced: {"audioStretch":true,"scale":1} with {"audioStretch":false,"region":"china"} gives
    // audioStretch false, keeps scale 1 and adds region.
    GameRequest options;
    options.set_operation(GameRequest::NATIVE_OPTIONS);
    options.set_native_options(R"({"audioStretch":false,"region":"china"})");
    mock.sendGame(options, 4);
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
        mock.sendGame(request, id);
        frame = mock.nextFrame();
        QVERIFY(frame);
        // The reply's id is checked before id counts on, so the three requests use ids 5, 6 and 7.
        QCOMPARE(frame->id, id++);
        const protocol::GameReply &reply = frame->envelope.game_reply();
        QCOMPARE(reply.status() == protocol::ServiceResult::OK, served);
        QCOMPARE(reply.has_diagnostic(), served);
        if (!served)
            continue;
        // Every piece reports session 1, the whole file's size and the offset asked for.
        QCOMPARE(reply.diagnostic().native_session(), quint64(1));
        QCOMPARE(reply.diagnostic().log_bytes(), quint64(70000));
        QCOMPARE(reply.diagnostic().log_offset(), offset);
        QCOMPARE(QByteArray::fromStdString(reply.diagnostic().log_chunk()), evidence.mid(qsizetype(offset), length));
    }
}

// A core-wide session: its outputs from the environment, DISPLAY and OUTPUT in the snapshot, and
// native options per scope; all of it kept in "mock-state.json" for the next core.
void tst_MockCore::coreWideSettingsPersist()
{
    // Two cores run in turn on the same state folder. The first changes options, display and
    // output; the second must report them after the first has exited.
    QTemporaryDir work;
    const QString state = work.filePath(QStringLiteral("state"));
    // The outputs come from a JSON list in the environment, the first with an empty id, and the
    // warning text is passed on unchanged.
    const mocktest::MockEnvironment environment(
        {{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init"}, {"ORVANEL_GAME_STATE", QFile::encodeName(state)},
         {"ORVANEL_MOCK_OUTPUTS", R"([{"id": "", "name": "Default"}, {"id": "hw:1", "name": "Speakers"}])"},
         {"ORVANEL_MOCK_OUTPUTS_WARNING", "Desktop output enumeration was not built; ALSA outputs are still available"}});
    using protocol::GameRequest;
    // Parses a snapshot's native options text into an object, so comparisons ignore key order and
    // spacing.
    const auto options = [](const protocol::GameSnapshot &snapshot) {
        return QJsonDocument::fromJson(QByteArray::fromStdString(snapshot.native_options())).object();
    };
    {
        // Scoped in braces, so this core's RunningMock is gone before the state file is read and
        // the second core starts.
        RunningMock mock(work.path());
        mock.sendHello(mock.token);
        QVERIFY(mock.nextFrame());
        mock.sendGame(GameRequest::OPEN_CORE, 2, "@core");
        std::optional<ipc::Frame> frame = mock.nextFrame();
        QVERIFY(frame);
        const protocol::GameSnapshot &opened = frame->envelope.game_reply().snapshot();
        QVERIFY(opened.core_scope());
        QCOMPARE(opened.outputs_size(), 2);
        QCOMPARE(opened.outputs(0).id(), std::string());
        QCOMPARE(opened.outputs(1).name(), std::string("Speakers"));
        QCOMPARE(opened.outputs_warning(), std::string("Desktop output enumeration was not built; ALSA outputs are still available"));
        QVERIFY(opened.display_writable());
        QVERIFY(opened.audio().writable());
        QVERIFY(!opened.startup_fullscreen());
        QVERIFY(opened.native_options().empty());

        // Three settings changes are sent in a row and only the third reply is kept. It shows all
        // three, so each change kept the ones before it.
        GameRequest change;
        change.set_operation(GameRequest::NATIVE_OPTIONS);
        change.set_native_options(R"({"gpuSelection":"discrete"})");
        mock.sendGame(change, 3);
        QVERIFY(mock.nextFrame());
        GameRequest display;
        display.set_operation(GameRequest::DISPLAY);
        display.set_fullscreen(true);
        mock.sendGame(display, 4);
        QVERIFY(mock.nextFrame());
        GameRequest output;
        output.set_operation(GameRequest::OUTPUT);
        output.set_output_id("hw:1");
        mock.sendGame(output, 5);
        frame = mock.nextFrame();
        QVERIFY(frame);
        const protocol::GameSnapshot &changed = frame->envelope.game_reply().snapshot();
        QCOMPARE(options(changed), (QJsonObject{{"gpuSelection", "discrete"}}));
        QVERIFY(changed.startup_fullscreen());
        QCOMPARE(changed.selected_output(), std::string("hw:1"));
        // OUTPUTS lists the outputs again in its snapshot.
        mock.sendGame(GameRequest::OUTPUTS, 6);
        frame = mock.nextFrame();
        QVERIFY(frame);
        QCOMPARE(frame->envelope.game_reply().snapshot().outputs_size(), 2);

        // A game's options are its own.
        mock.sendGame(GameRequest::OPEN, 7, "g");
        frame = mock.nextFrame();
        QVERIFY(frame);
        QVERIFY(frame->envelope.game_reply().snapshot().native_options().empty());
        // After OPEN the session is in the game's scope, so this change goes to the game's own
        // options and leaves the core's alone.
        change.set_native_options(R"({"scale":3})");
        mock.sendGame(change, 8);
        QVERIFY(mock.nextFrame());
        // The CLOSE reply is not read. Waiting for the exit is what matters, because the state
        // file is read right after.
        mock.sendGame(GameRequest::CLOSE, 9);
        QVERIFY(mock.process.waitForFinished(5000));
    }
    QFile file(state + QStringLiteral("/mock-state.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // nativeOptions holds one object per scope, keyed "@core" for the core and by game id for each
    // game, beside the core-wide fullscreen and output choices.
    const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
    QCOMPARE(stored.value(QStringLiteral("nativeOptions")).toObject(),
             (QJsonObject{{"@core", QJsonObject{{"gpuSelection", "discrete"}}}, {"g", QJsonObject{{"scale", 3}}}}));
    QCOMPARE(stored.value(QStringLiteral("fullscreen")).toBool(), true);
    QCOMPARE(stored.value(QStringLiteral("output")).toString(), QStringLiteral("hw:1"));

    // The next core reports them again.
    RunningMock mock(work.path());
    mock.sendHello(mock.token);
    QVERIFY(mock.nextFrame());
    mock.sendGame(GameRequest::OPEN_CORE, 2, "@core");
    std::optional<ipc::Frame> frame = mock.nextFrame();
    QVERIFY(frame);
    QCOMPARE(options(frame->envelope.game_reply().snapshot()), (QJsonObject{{"gpuSelection", "discrete"}}));
    QVERIFY(frame->envelope.game_reply().snapshot().startup_fullscreen());
    QCOMPARE(frame->envelope.game_reply().snapshot().selected_output(), std::string("hw:1"));
    mock.sendGame(GameRequest::OPEN, 3, "g");
    frame = mock.nextFrame();
    QVERIFY(frame);
    QCOMPARE(options(frame->envelope.game_reply().snapshot()), (QJsonObject{{"scale", 3}}));
}

// With settings-events the core-wide settings session reports the idle core on its own, as
// "stopped" events under frame id 0, and stops once a game's session opens; without the flag it
// speaks only when asked.
void tst_MockCore::coreSettingsSessionEvents_data()
{
    // The columns are the behaviour flags and whether idle events are expected.
    QTest::addColumn<QByteArray>("behaviour");
    QTest::addColumn<bool>("events");
    QTest::newRow("settings-events") << QByteArray("info-no-service-init,settings-events") << true;
    QTest::newRow("quiet by default") << QByteArray("info-no-service-init") << false;
}

void tst_MockCore::coreSettingsSessionEvents()
{
    QFETCH(QByteArray, behaviour);
    QFETCH(bool, events);
    QTemporaryDir work;
    const mocktest::MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", behaviour}});
    RunningMock mock(work.path());
    mock.sendHello(mock.token);
    QVERIFY(mock.nextFrame());
    using protocol::GameRequest;
    mock.sendGame(GameRequest::OPEN_CORE, 2, "@core");
    std::optional<ipc::Frame> frame = mock.nextFrame();
    QVERIFY(frame && frame->envelope.has_game_reply());

    // 900 ms of idle time, in which the flag must bring at least two events and its absence none.
    const QList<ipc::Frame> idle = mock.framesWithin(900);
    if (events)
        QVERIFY2(idle.size() >= 2, qPrintable(QString::number(idle.size())));
    else
        QCOMPARE(idle.size(), 0);
    for (const ipc::Frame &event : idle) {
        QCOMPARE(event.id, quint64(0));
        QVERIFY(event.envelope.has_game_event());
        QCOMPARE(event.envelope.game_event().state(), protocol::RUNTIME_STATE_STOPPED);
    }

    // Events already under way come before the answer; after it the core is quiet.
    mock.sendGame(GameRequest::OPEN, 3, "g");
    // Skips any events already under way when OPEN was sent, up to the reply. A missing frame
    // fails the test and ends the loop.
    do {
        frame = mock.nextFrame();
        QVERIFY(frame);
    } while (frame->envelope.has_game_event());
    QCOMPARE(frame->envelope.game_reply().operation(), GameRequest::OPEN);
    // 600 ms of silence after the reply shows that the events stop once a game's session is open.
    QCOMPARE(mock.framesWithin(600).size(), 0);
    mock.sendGame(GameRequest::CLOSE, 4);
    QVERIFY(mock.process.waitForFinished(5000));
}

// A game's own options come from its catalogue entry, under what the scope stored; a game the
// catalogue does not list, and the core scope, start from the common options. Linking cabinets
// links their boards.
void tst_MockCore::gameOptionsFromTheCatalogue()
{
    // This catalogue has no formatVersion and is still read. "linked" brings options of its own;
    // "alone" brings none.
    QTemporaryDir work;
    QFile catalogue(work.filePath(QStringLiteral("installed-games.json")));
    QVERIFY(catalogue.open(QIODevice::WriteOnly));
    catalogue.write(R"({"games":[{"nativeGameId":"linked","nativeOptions":{"maxLinkedCabinets":4,"linkedCabinets":1,"boards":1}},
        {"nativeGameId":"alone"}]})");
    catalogue.close();
    const QString state = work.filePath(QStringLiteral("state"));
    QVERIFY(QDir().mkpath(state));
    QFile stored(state + QStringLiteral("/mock-state.json"));
    QVERIFY(stored.open(QIODevice::WriteOnly));
    // Options stored earlier for "linked" in the state file, which the core reads when it starts.
    stored.write(R"({"nativeOptions":{"linked":{"separateWindows":true,"boards":3}}})");
    stored.close();
    const mocktest::MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init"},
                                                 {"ORVANEL_GAME_STATE", QFile::encodeName(state)},
                                                 {"ORVANEL_MOCK_NATIVE_OPTIONS", R"({"scale":2,"boards":9})"}});
    RunningMock mock(work.path());
    mock.sendHello(mock.token);
    QVERIFY(mock.nextFrame());
    using protocol::GameRequest;
    std::uint64_t id = 2;
    const auto options = [&](GameRequest::Operation operation, const std::string &game) {
        mock.sendGame(operation, id++, game);
        const std::optional<ipc::Frame> frame = mock.nextFrame();
        return frame ? QJsonDocument::fromJson(QByteArray::fromStdString(frame->envelope.game_reply().snapshot().native_options())).object()
                     : QJsonObject();
    };
    // The layers, from bottom to top, are the common options {scale 2, boards 9}, the catalogue
    // entry, and then what the scope stored. boards shows the order: 9 from the common options, 1
    // from the catalogue, 3 from the store, and the last one wins.
    QCOMPARE(options(GameRequest::OPEN, "linked"),
             (QJsonObject{{"scale", 2}, {"maxLinkedCabinets", 4}, {"linkedCabinets", 1}, {"boards", 3}, {"separateWindows", true}}));

    GameRequest change;
    change.set_operation(GameRequest::NATIVE_OPTIONS);
    // Raising linkedCabinets to 4 also sets boards to 4.
    change.set_native_options(R"({"linkedCabinets":4,"cabinetIds":[1,2,3,4]})");
    mock.sendGame(change, id++);
    std::optional<ipc::Frame> frame = mock.nextFrame();
    QVERIFY(frame);
    const QJsonObject linked = QJsonDocument::fromJson(QByteArray::fromStdString(frame->envelope.game_reply().snapshot().native_options())).object();
    QCOMPARE(linked.value(QStringLiteral("linkedCabinets")).toInt(), 4);
    QCOMPARE(linked.value(QStringLiteral("boards")).toInt(), 4);
    // Another change leaves the boards where they are.
    change.set_native_options(R"({"separateWindows":false})");
    mock.sendGame(change, id++);
    frame = mock.nextFrame();
    QVERIFY(frame);
    QCOMPARE(QJsonDocument::fromJson(QByteArray::fromStdString(frame->envelope.game_reply().snapshot().native_options()))
                 .object().value(QStringLiteral("boards")).toInt(), 4);

    // Neither the unlisted game nor the core scope gets the catalogue's options; both get only the
    // common ones.
    QCOMPARE(options(GameRequest::OPEN, "alone"), (QJsonObject{{"scale", 2}, {"boards", 9}}));
    // OPEN_CORE is sent with an empty game id.
    QCOMPARE(options(GameRequest::OPEN_CORE, ""), (QJsonObject{{"scale", 2}, {"boards", 9}}));
    // The next opening of the linked game reads back what it stored.
    const QJsonObject reopened = options(GameRequest::OPEN, "linked");
    // This session's changes were stored under the linked scope: boards 4 and the cabinet ids from
    // the first change, and separateWindows false from the second.
    QCOMPARE(reopened.value(QStringLiteral("boards")).toInt(), 4);
    QCOMPARE(reopened.value(QStringLiteral("cabinetIds")).toArray(), (QJsonArray{1, 2, 3, 4}));
    QCOMPARE(reopened.value(QStringLiteral("separateWindows")).toBool(), false);
}

// The two flags make the core-wide snapshot report display and audio as not writable; without
// them, as gameTools shows, audio is writable.
void tst_MockCore::readOnlyCoreSettings()
{
    QTemporaryDir work;
    const mocktest::MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init,display-readonly,audio-readonly"}});
    RunningMock mock(work.path());
    mock.sendHello(mock.token);
    QVERIFY(mock.nextFrame());
    mock.sendGame(protocol::GameRequest::OPEN_CORE, 2, "@core");
    std::optional<ipc::Frame> frame = mock.nextFrame();
    QVERIFY(frame);
    QVERIFY(!frame->envelope.game_reply().snapshot().display_writable());
    QVERIFY(!frame->envelope.game_reply().snapshot().audio().writable());
}

void tst_MockCore::launchOptionsAndCards_data()
{
    // Each row gives the flags, the native options expected back after the change below, and
    // whether snapshots report card support. With launch-options-dropped, only scale of the three
    // keys sent survives; with no-cards, cards_supported is false in both snapshots checked.
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<QJsonObject>("kept");
    QTest::addColumn<bool>("cards");
    QTest::newRow("as sent, with cards") << QByteArray("info-no-service-init")
                                         << QJsonObject{{"region", "EUR"}, {"configuration", "EAA"}, {"scale", 2}} << true;
    QTest::newRow("a core that drops the version and has no card readers")
        << QByteArray("info-no-service-init,launch-options-dropped,no-cards") << QJsonObject{{"scale", 2}} << false;
}

// A game's launch options (its region and configuration) are kept like any other native option,
// unless the core drops them; a core without card readers says nothing of cards.
void tst_MockCore::launchOptionsAndCards()
{
    QFETCH(QByteArray, flags);
    QFETCH(QJsonObject, kept);
    QFETCH(bool, cards);
    QTemporaryDir work;
    const mocktest::MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", flags}});
    RunningMock mock(work.path());
    mock.sendHello(mock.token);
    QVERIFY(mock.nextFrame());
    using protocol::GameRequest;
    mock.sendGame(GameRequest::OPEN, 2, "g");
    std::optional<ipc::Frame> frame = mock.nextFrame();
    QVERIFY(frame);
    // Card support is checked both in the OPEN snapshot and after the change, so changing options
    // does not switch it.
    QCOMPARE(frame->envelope.game_reply().snapshot().cards_supported(), cards);
    GameRequest change;
    change.set_operation(GameRequest::NATIVE_OPTIONS);
    change.set_native_options(R"({"region":"EUR","configuration":"EAA","scale":2})");
    mock.sendGame(change, 3);
    frame = mock.nextFrame();
    QVERIFY(frame);
    const QByteArray stored = QByteArray::fromStdString(frame->envelope.game_reply().snapshot().native_options());
    QCOMPARE(QJsonDocument::fromJson(stored).object(), kept);
    QCOMPARE(frame->envelope.game_reply().snapshot().cards_supported(), cards);
}

// The tools state seeded by "ORVANEL_MOCK_TOOLS" in every snapshot, and what the tools requests
// make of it; WINDOW during a game answers with the window's new state.
void tst_MockCore::gameTools()
{
    // The seed holds patches, three cards (one with an empty id), two readers, and display, audio
    // and window fields, each traced into the snapshot by the checks below.
    QTemporaryDir folder;
    QFile seed(folder.filePath(QStringLiteral("tools.json")));
    QVERIFY(seed.open(QIODevice::WriteOnly));
    seed.write(R"({"patches":[{"id":"a","name":"A","startup":true,"enabled":true},{"id":"b","name":"B"}],
        "cards":[{"id":"","label":"No card"},{"id":"card-7","label":"Seven"},{"id":"x","label":"Ex"}],
        "readers":[{"selected":"card-7","position":1},{}],"readersEnabled":true,"readersActive":true,
        "sd1ViewSupported":true,"sd1View":2,"displayWritable":true,"volume":80,"output":"Speakers",
        "windowPlacement":{"screens":2}})");
    seed.close();
    const mocktest::MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init"},
                                                 {"ORVANEL_MOCK_TOOLS", QFile::encodeName(seed.fileName())}});
    RunningMock mock(folder.path());
    mock.sendHello(mock.token);
    QVERIFY(mock.nextFrame());

    using protocol::GameRequest;
    std::uint64_t id = 2;
    // Sends a request under the current id and returns its reply. When the next frame is missing,
    // or carries another id such as an event's, it returns an empty reply, which fails the check
    // that follows. Because of the short-circuit, id counts on only when a frame came, whether its
    // id matched or not.
    const auto send = [&](const GameRequest &request) -> protocol::GameReply {
        mock.sendGame(request, id);
        const std::optional<ipc::Frame> frame = mock.nextFrame();
        if (!frame || frame->id != id++)
            return {};
        return frame->envelope.game_reply();
    };
    // OPEN is sent without a game id.
    GameRequest request;
    request.set_operation(GameRequest::OPEN);
    protocol::GameReply reply = send(request);
    const protocol::GameSnapshot *snapshot = &reply.snapshot();
    QCOMPARE(snapshot->patches_size(), 2);
    QVERIFY(snapshot->patches(0).enabled() && snapshot->patches(0).startup());
    // Two cards, not three: the entry with an empty id is left out, so the first card listed is
    // "card-7".
    QCOMPARE(snapshot->cards_size(), 2);
    QCOMPARE(snapshot->cards(0).label(), std::string("Seven"));
    QCOMPARE(snapshot->readers_size(), 2);
    QCOMPARE(snapshot->readers(0).selected_card(), std::string("card-7"));
    // card_replace_live is not seeded and stays false.
    QVERIFY(snapshot->readers_enabled() && snapshot->readers_active() && !snapshot->card_replace_live());
    QVERIFY(snapshot->sd1_view_supported());
    QCOMPARE(snapshot->sd1_view(), 2u);
    QCOMPARE(snapshot->audio().volume(), 80u);
    QCOMPARE(snapshot->audio().output_name(), std::string("Speakers"));
    QVERIFY(snapshot->audio().writable()); // not seeded: the default stays
    QCOMPARE(snapshot->window_placement(), std::string(R"({"screens":2})"));

    // PATCHES lists the ids to enable. "b" alone turns "b" on and "a" off, though "a" was seeded
    // as enabled.
    request.set_operation(GameRequest::PATCHES);
    request.add_patches("b");
    reply = send(request);
    QCOMPARE(reply.status(), protocol::ServiceResult::OK);
    QVERIFY(!reply.snapshot().patches(0).enabled());
    QVERIFY(reply.snapshot().patches(1).enabled());

    // The request object is reused, so Clear keeps the last operation's fields from going out with
    // the next one.
    request.Clear();
    // READERS sets one reader for each card id sent, three here, with the empty id selecting no
    // card, and turns the readers off.
    request.set_operation(GameRequest::READERS);
    request.set_readers_enabled(false);
    request.add_cards("");
    request.add_cards("x");
    request.add_cards("card-7");
    reply = send(request);
    QVERIFY(!reply.snapshot().readers_enabled());
    QCOMPARE(reply.snapshot().readers_size(), 3);
    QCOMPARE(reply.snapshot().readers(0).selected_card(), std::string());
    QCOMPARE(reply.snapshot().readers(1).selected_label(), std::string("Ex"));

    request.Clear();
    // Inserting moves reader 1 to position 4, and ejecting moves it to position 2. Slot 9 is past
    // the three readers, and the same EJECT sent to it is refused with INVALID_PARAMETER.
    request.set_operation(GameRequest::INSERT);
    request.set_slot(1);
    request.set_card("card-7");
    reply = send(request);
    QVERIFY(reply.snapshot().readers(1).present());
    QCOMPARE(reply.snapshot().readers(1).inserted_label(), std::string("Seven"));
    QCOMPARE(reply.snapshot().readers(1).position(), 4u);
    request.set_operation(GameRequest::EJECT);
    reply = send(request);
    QVERIFY(!reply.snapshot().readers(1).present());
    QCOMPARE(reply.snapshot().readers(1).inserted_label(), std::string());
    QCOMPARE(reply.snapshot().readers(1).position(), 2u);
    request.set_slot(9);
    QCOMPARE(send(request).status(), protocol::ServiceResult::INVALID_PARAMETER);

    request.Clear();
    // SD1_VIEW replaces the seeded view 2 with 3.
    request.set_operation(GameRequest::SD1_VIEW);
    request.set_sd1_view(3);
    QCOMPARE(send(request).snapshot().sd1_view(), 3u);

    request.Clear();
    // Deleting "x" leaves only "card-7".
    request.set_operation(GameRequest::CARD_DELETE);
    request.set_card("x");
    reply = send(request);
    QCOMPARE(reply.snapshot().cards_size(), 1);
    // A created card counts on after the seeded "card-7".
    request.Clear();
    // The new card's number follows the highest seeded one: after "card-7" comes "card-8",
    // labelled "Card 8".
    request.set_operation(GameRequest::CREATE_CARD);
    request.set_slot(1);
    reply = send(request);
    QCOMPARE(reply.snapshot().cards(1).id(), std::string("card-8"));
    // ... and its reader holds it, as the core's "create and select" leaves it; a slot with no
    // reader selects nothing.
    QCOMPARE(reply.snapshot().readers(1).selected_card(), std::string("card-8"));
    QCOMPARE(reply.snapshot().readers(1).selected_label(), std::string("Card 8"));
    // Slot 9 still creates a card, "card-9", but adds no reader, so there are still three.
    request.set_slot(9);
    reply = send(request);
    QCOMPARE(reply.created_card(), std::string("card-9"));
    QCOMPARE(reply.snapshot().readers_size(), 3);

    // The readers hold the cards of the game they were used with: the game itself keeps its
    // selection, another game finds them empty.
    request.Clear();
    request.set_operation(GameRequest::OPEN);
    request.set_game_id("igspc.first-game");
    QCOMPARE(send(request).snapshot().readers(1).selected_card(), std::string("card-8"));
    request.set_game_id("igspc.other-game");
    reply = send(request);
    QCOMPARE(reply.snapshot().readers(1).selected_card(), std::string());
    QCOMPARE(reply.snapshot().readers(1).selected_label(), std::string());
    QCOMPARE(reply.snapshot().readers(1).position(), 2u);

    // WINDOW before a game: no event; during one: the window's state.
    request.Clear();
    request.set_operation(GameRequest::WINDOW);
    request.set_fullscreen(true);
    // Before START, a WINDOW request is answered with a plain reply and no event.
    QCOMPARE(send(request).status(), protocol::ServiceResult::OK);
    // The request still carries fullscreen from the WINDOW request. send takes the reply to START,
    // and the two nextFrame calls take its two state events.
    request.set_operation(GameRequest::START);
    send(request);
    QVERIFY(mock.nextFrame());
    QVERIFY(mock.nextFrame());
    request.set_operation(GameRequest::WINDOW);
    // During the game the WINDOW reply is followed by an event that reports the running window as
    // fullscreen.
    send(request);
    std::optional<ipc::Frame> frame = mock.nextFrame();
    QVERIFY(frame && frame->envelope.has_game_event());
    QVERIFY(frame->envelope.game_event().window_ready());
    QVERIFY(frame->envelope.game_event().fullscreen());
    QCOMPARE(frame->envelope.game_event().state(), protocol::RUNTIME_STATE_RUNNING);
    // The frame clock's events report the window as it now is, not windowed again.
    frame = mock.nextFrame();
    QVERIFY(frame && frame->envelope.has_game_event());
    QVERIFY(frame->envelope.game_event().source_frames() > 0);
    QVERIFY(frame->envelope.game_event().fullscreen());
}

// The card documents of ORVANEL_MOCK_CARDS: previews replay the edits and add the overrides
// without storing; saves replay, name the player in glyph indices and keep the previous version;
// clones and restores; refusals; and all of it kept in "mock-state.json" for the next core.
void tst_MockCore::cardDocuments()
{
    // The seed holds "card-1" with a name alphabet, four name indices, three fields, summaries and
    // preview overrides; an entry with an empty id; and "card-2". The maximum given for "b" is the
    // largest 64-bit unsigned value, and "c" is a 21-digit number larger than it.
    QTemporaryDir folder;
    QFile seed(folder.filePath(QStringLiteral("cards.json")));
    QVERIFY(seed.open(QIODevice::WriteOnly));
    seed.write(R"({"card-1": {"label": "Alice", "format": "Generic", "nameSupported": true,
        "nameAlphabet": ["A", "B", "C"], "nameIndices": [0, 255, 255, 255],
        "fields": [{"id": "a", "value": "5", "maximum": "99", "editable": true},
                   {"id": "b", "value": 7, "maximum": "18446744073709551615"},
                   {"id": "c", "value": "123456789012345678901"}],
        "summaries": {"total": "12"}, "previewOverrides": {"b": "40"}, "previewSummaries": {"total": "99"}},
      "": {"label": "no id"}, "card-2": {"label": "Bob"}})");
    seed.close();
    // A tools seed with a card of its own, which shows that the card documents' cards replace it.
    QTemporaryDir tools;
    QFile toolsSeed(tools.filePath(QStringLiteral("tools.json")));
    QVERIFY(toolsSeed.open(QIODevice::WriteOnly));
    toolsSeed.write(R"({"cards": [{"id": "card-9", "label": "Tools"}]})");
    toolsSeed.close();
    const QString state = folder.filePath(QStringLiteral("state"));
    QVERIFY(QDir().mkpath(state));
    // The capabilities add the card editor and raw export to the declared set, and the state
    // folder keeps what a later session reads.
    const mocktest::MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init"},
                                                 {"ORVANEL_MOCK_CAPABILITIES", "cards.editor:2,cards.raw-export:1"},
                                                 {"ORVANEL_MOCK_CARDS", QFile::encodeName(seed.fileName())},
                                                 {"ORVANEL_MOCK_TOOLS", QFile::encodeName(toolsSeed.fileName())},
                                                 {"ORVANEL_GAME_STATE", QFile::encodeName(state)}});
    using protocol::GameRequest;
    // Runs one core on the folder and hands body a send function. It numbers requests from 2 and
    // returns an empty reply when the next frame is missing or has another id. Each call is a
    // separate core process on the same folder and state, so the second session sees only what the
    // first left on disk.
    const auto session = [&](const std::function<void(const std::function<protocol::GameReply(const GameRequest &)> &)> &body) {
        RunningMock mock(folder.path());
        mock.sendHello(mock.token);
        QVERIFY(mock.nextFrame());
        std::uint64_t id = 2;
        body([&](const GameRequest &request) -> protocol::GameReply {
            mock.sendGame(request, id);
            const std::optional<ipc::Frame> frame = mock.nextFrame();
            if (!frame || frame->id != id++)
                return {};
            return frame->envelope.game_reply();
        });
    };
    // Appends one field edit. Edits go out in the order appended, and the core replays them in
    // that order.
    const auto edit = [](GameRequest &request, const char *id, quint64 value) {
        protocol::CardFieldEdit *edit = request.add_field_edits();
        edit->set_control_id(id);
        edit->set_value(value);
    };
    // Returns a field's value, or 999 when the document has no such field; none of the values
    // expected below is 999.
    const auto valueOf = [](const protocol::CardEditorDocument &document, const char *id) -> quint64 {
        for (const protocol::CardEditorField &field : document.fields()) {
            if (field.id() == id)
                return field.value();
        }
        return 999;
    };

    session([&](const auto &send) {
        GameRequest request;
        request.set_operation(GameRequest::OPEN);
        protocol::GameReply reply = send(request);
        // The documents' cards replace those of the tools seed; an empty id is no card.
        QCOMPARE(reply.snapshot().cards_size(), 2);
        QCOMPARE(reply.snapshot().cards(1).label(), std::string("Bob"));

        request.set_operation(GameRequest::CARD_OPEN);
        request.set_card("card-1");
        reply = send(request);
        // Every CARD_OPEN hands out a view number, and opening the same card again gives the next
        // one. Later requests name the latest view.
        const std::uint64_t view = reply.card_document().view();
        QVERIFY(view > 0);
        QCOMPARE(valueOf(reply.card_document(), "b"), quint64(7));
        // "c" is larger than any 64-bit unsigned value and comes back as the largest one. "b",
        // seeded as a JSON number rather than text, still reads as 7.
        QCOMPARE(valueOf(reply.card_document(), "c"), std::numeric_limits<quint64>::max());
        // The raw image is 256 bytes long.
        QCOMPARE(reply.card_document().raw_image().size(), size_t(256));
        QCOMPARE(send(request).card_document().view(), view + 1);
        request.set_card_view(view + 1);

        // A preview replays in order, then the overrides and summaries; nothing is kept.
        request.set_operation(GameRequest::CARD_PREVIEW);
        // Two edits to "a" are replayed in order, so the second wins and gives 9. The preview also
        // shows "b" from previewOverrides as 40, and the total from previewSummaries as 99.
        edit(request, "a", 8);
        edit(request, "a", 9);
        reply = send(request);
        QCOMPARE(reply.status(), protocol::ServiceResult::OK);
        QCOMPARE(valueOf(reply.card_document(), "a"), quint64(9));
        QCOMPARE(valueOf(reply.card_document(), "b"), quint64(40));
        QCOMPARE(reply.card_document().summaries(0).value(), quint64(99));
        // Each refusal is a copy of the preview with its edits replaced by one bad edit: first an
        // unknown field, then 100 for "a", one past its maximum of 99.
        for (const auto &[id, value] : {std::pair{"nope", 1}, std::pair{"a", 100}}) {
            GameRequest refused = request;
            refused.clear_field_edits();
            edit(refused, id, quint64(value));
            reply = send(refused);
            QCOMPARE(reply.status(), protocol::ServiceResult::INVALID_PARAMETER);
            QCOMPARE(reply.message(), std::string("Invalid card field"));
        }

        // A save keeps the edits, the label and the name as glyph indices.
        request.set_operation(GameRequest::CARD_SAVE);
        // The save keeps the preview's two edits, since the request still holds them, and renames
        // the card.
        request.set_card_label("Alicia");
        // "CAB" in the alphabet A, B, C gives the indices 2, 0 and 1. The remaining of the four
        // seeded name indices stays 255.
        request.set_player_name("CAB");
        reply = send(request);
        QCOMPARE(reply.status(), protocol::ServiceResult::OK);
        const protocol::CardEditorDocument saved = reply.card_document();
        QCOMPARE(valueOf(saved, "a"), quint64(9));
        // The override of "b" applied to previews only, so the saved value is the seeded 7.
        QCOMPARE(valueOf(saved, "b"), quint64(7));
        QCOMPARE(saved.label(), std::string("Alicia"));
        QCOMPARE(std::vector<quint32>(saved.name_indices().begin(), saved.name_indices().end()),
                 (std::vector<quint32>{2, 0, 1, 255}));
        QVERIFY(saved.has_previous());
        // After the save the raw image differs from 256 zero bytes.
        QVERIFY(saved.raw_image() != std::string(256, '\0'));

        // The next requests name the view the save returned. "AAAAA" has five letters for four
        // name indices, and "X" is outside the alphabet; both are refused with the same message.
        request.set_card_view(saved.view());
        request.set_player_name("AAAAA");
        QCOMPARE(send(request).message(), std::string("Invalid player name"));
        request.set_player_name("X");
        QCOMPARE(send(request).message(), std::string("Invalid player name"));

        request.Clear();
        // The clone's id is the original's id with "-2" added. It starts from the saved values,
        // has no previous version, and makes the card count three.
        request.set_operation(GameRequest::CARD_CLONE);
        request.set_card("card-1");
        request.set_card_view(saved.view());
        request.set_card_label("Alicia clone");
        reply = send(request);
        QCOMPARE(reply.card_document().card(), std::string("card-1-2"));
        QCOMPARE(valueOf(reply.card_document(), "a"), quint64(9));
        QVERIFY(!reply.card_document().has_previous());
        QCOMPARE(reply.snapshot().cards_size(), 3);

        request.Clear();
        request.set_operation(GameRequest::CARD_OPEN);
        request.set_card("card-1");
        const std::uint64_t reopened = send(request).card_document().view();
        // CARD_RESTORE on a fresh view of "card-1" brings back the version before the save: "a"
        // returns to 5 and the label to "Alice".
        request.set_operation(GameRequest::CARD_RESTORE);
        request.set_card_view(reopened);
        reply = send(request);
        QCOMPARE(valueOf(reply.card_document(), "a"), quint64(5));
        QCOMPARE(reply.card_document().label(), std::string("Alice"));
    });

    // The next core starts from what the last one kept.
    session([&](const auto &send) {
        // The clone made in the first session opens with its label and values, and there are still
        // three cards.
        GameRequest request;
        request.set_operation(GameRequest::CARD_OPEN);
        request.set_card("card-1-2");
        const protocol::GameReply reply = send(request);
        QCOMPARE(reply.card_document().label(), std::string("Alicia clone"));
        QCOMPARE(valueOf(reply.card_document(), "a"), quint64(9));
        QCOMPARE(reply.snapshot().cards_size(), 3);
    });
}

// A card created for a game with a template starts as the template's blank card; the card's
// format rules follow every replay; and the running game's frame clock ticks in this mode too.
void tst_MockCore::cardTemplatesAndFormatRules()
{
    QTemporaryDir folder;
    QFile seed(folder.filePath(QStringLiteral("cards.json")));
    QVERIFY(seed.open(QIODevice::WriteOnly));
    // One template, keyed by a game's native id, gives a format and four editable fields, all at
    // 0.
    seed.write(R"({"templates": {"pm1plus-m302nc": {"format": "PM1+", "fields": [
        {"id": "level", "value": "0", "maximum": "27", "editable": true},
        {"id": "experience_percent", "value": "0", "maximum": "100", "editable": true},
        {"id": "battles", "value": "0", "maximum": "65535", "editable": true},
        {"id": "victories", "value": "0", "maximum": "65535", "editable": true}]}}})");
    seed.close();
    const mocktest::MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init"},
                                                 {"ORVANEL_MOCK_CAPABILITIES", "cards.editor:2"},
                                                 {"ORVANEL_MOCK_CARDS", QFile::encodeName(seed.fileName())}});
    using protocol::GameRequest;
    RunningMock mock(folder.path());
    mock.sendHello(mock.token);
    QVERIFY(mock.nextFrame());
    std::uint64_t id = 2;
    // Unlike the send in cardDocuments, this one skips frames under other ids, such as events,
    // until the reply to the current id arrives. Only a missing frame makes it return an empty
    // reply.
    const auto send = [&](const GameRequest &request) -> protocol::GameReply {
        mock.sendGame(request, id);
        for (;;) {
            const std::optional<ipc::Frame> frame = mock.nextFrame();
            if (!frame)
                return {};
            if (frame->id == id) {
                ++id;
                return frame->envelope.game_reply();
            }
        }
    };
    // 999 marks a missing field, as in cardDocuments.
    const auto valueOf = [](const protocol::CardEditorDocument &document, const char *field) -> quint64 {
        for (const protocol::CardEditorField &entry : document.fields()) {
            if (entry.id() == field)
                return entry.value();
        }
        return 999;
    };

    // Created for the game whose id, after its prefix, is the template's key, the card gets the
    // template; created for another game, it gets no fields. Card numbers count from 1 across
    // both.
    GameRequest request;
    request.set_game_id("igspc.pm1plus-m302nc");
    request.set_operation(GameRequest::CREATE_CARD);
    QCOMPARE(send(request).created_card(), std::string("card-1"));
    request.set_game_id("igspc.other-game");
    QCOMPARE(send(request).created_card(), std::string("card-2"));

    request.set_operation(GameRequest::CARD_OPEN);
    request.set_card("card-2");
    QCOMPARE(send(request).card_document().fields_size(), 0);
    request.set_card("card-1");
    protocol::GameReply reply = send(request);
    QCOMPARE(reply.card_document().format(), std::string("PM1+"));
    // A created card is labelled "Card" followed by its number.
    QCOMPARE(reply.card_document().label(), std::string("Card 1"));
    request.set_card_view(reply.card_document().view());

    // The four values sent and the three results checked for each preview.
    struct Case {
        quint64 level, experience, battles, victories;
        quint64 expectedLevel, expectedExperience, expectedVictories;
    };
    // A full bar is the next level at 0 % below the top level; victories never exceed battles.
    for (const Case &c : {Case{4, 100, 1, 3, 5, 0, 1}, Case{4, 99, 5, 3, 4, 99, 3}, Case{27, 100, 0, 0, 27, 100, 0}}) {
        // Each case is a fresh preview from the same view, so the cases do not build on one
        // another. Traced: level 4 with a full bar of 100 becomes level 5 at 0, and 3 victories
        // over 1 battle fall to 1. At 99 with 5 battles nothing changes. At the top level, 27, a
        // full bar stays at 100.
        GameRequest preview = request;
        preview.set_operation(GameRequest::CARD_PREVIEW);
        for (const auto &[field, value] : {std::pair{"level", c.level}, std::pair{"experience_percent", c.experience},
                                           std::pair{"battles", c.battles}, std::pair{"victories", c.victories}}) {
            protocol::CardFieldEdit *edit = preview.add_field_edits();
            edit->set_control_id(field);
            edit->set_value(value);
        }
        reply = send(preview);
        QCOMPARE(reply.status(), protocol::ServiceResult::OK);
        QCOMPARE(valueOf(reply.card_document(), "level"), c.expectedLevel);
        QCOMPARE(valueOf(reply.card_document(), "experience_percent"), c.expectedExperience);
        QCOMPARE(valueOf(reply.card_document(), "victories"), c.expectedVictories);
    }

    // START for the template's game. The loop ends on the first event that counts frames, within
    // three seconds, or fails on a missing frame.
    request.Clear();
    request.set_operation(GameRequest::START);
    request.set_game_id("igspc.pm1plus-m302nc");
    mock.sendGame(request, id);
    QDeadlineTimer deadline(3000);
    bool ticked = false;
    while (!ticked && !deadline.hasExpired()) {
        const std::optional<ipc::Frame> frame = mock.nextFrame();
        QVERIFY(frame);
        ticked = frame->envelope.has_game_event() && frame->envelope.game_event().source_frames() > 0;
    }
    QVERIFY2(ticked, "no frame clock with card documents");
}

using FieldEdits = QList<QPair<QString, quint64>>;
using FieldValues = QMap<QString, quint64>;

void tst_MockCore::racingCardRules_data()
{
    // Each row names the card format, the edits in the order applied, and the values expected
    // afterwards for the fields it names; fields it does not name are not checked.
    QTest::addColumn<QString>("format");
    QTest::addColumn<FieldEdits>("edits");
    QTest::addColumn<FieldValues>("expected");
    // Traced: level 2 and then 150 experience roll over to level 3 with 50. The second level edit
    // puts the level back to 2 and resets experience, and the last edit sets experience to 50.
    QTest::newRow("level edit resets, experience rolls over")
        << "SD1" << FieldEdits{{"driver_level", 2}, {"driver_experience", 150}, {"driver_level", 2}, {"driver_experience", 50}}
        << FieldValues{{"driver_level", 2}, {"driver_experience", 50}};
    QTest::newRow("roll-over into the next level")
        << "SD1" << FieldEdits{{"driver_level", 2}, {"driver_experience", 150}} << FieldValues{{"driver_level", 3}, {"driver_experience", 50}};
    // 60 is the maximum given to driver_level below, so there is no next level to roll into.
    QTest::newRow("no roll-over at the top level")
        << "SD2" << FieldEdits{{"driver_level", 60}, {"driver_experience", 250}} << FieldValues{{"driver_level", 60}, {"driver_experience", 250}};
    // Times are rounded down to their step of 10: 650329 becomes 650320.
    QTest::newRow("times to their step")
        << "SD1" << FieldEdits{{"time_ms.0", 650329}} << FieldValues{{"time_ms.0", 650320}};
    // Equipping rim 1 marks it as owned, and unequipping it leaves it owned.
    QTest::newRow("an equipped rim stays owned")
        << "SD2" << FieldEdits{{"equipped_rim", 1}, {"equipped_rim", 0}} << FieldValues{{"equipped_rim", 0}, {"owned_rim.1", 1}};
    // Traced: after level 58 and experience 20, level 1 with experience 4 rolls over to level 2
    // with 0 left.
    QTest::newRow("SD3 experience by level")
        << "SD3" << FieldEdits{{"02_PlayerLevel", 58}, {"player_experience", 20}, {"02_PlayerLevel", 1}, {"player_experience", 4}}
        << FieldValues{{"02_PlayerLevel", 2}, {"player_experience", 0}};
    // Choosing another partner resets its level to 1 and its experience to 0.
    QTest::newRow("SD3 new partner starts at level 1")
        << "SD3" << FieldEdits{{"18_Partner", 1}, {"partner_experience", 8}, {"18_Partner", 2}}
        << FieldValues{{"20_PartnerLevel", 1}, {"partner_experience", 0}};
    QTest::newRow("SD3 partner level follows experience")
        << "SD3" << FieldEdits{{"18_Partner", 1}, {"partner_experience", 8}} << FieldValues{{"20_PartnerLevel", 3}};
    // Only one body part may be at grade 3, so the later edit keeps 3 and the earlier part drops
    // to 2.
    QTest::newRow("SD3 one body part at grade 3")
        << "SD3" << FieldEdits{{"05_Body.0", 3}, {"05_Body.1", 3}} << FieldValues{{"05_Body.0", 2}, {"05_Body.1", 3}};
    // A tier counts each part at 7: hidden parts at 7 and 5 give one tier, and speed parts at 7
    // and 7 give two.
    QTest::newRow("PM2 tiers count complete parts")
        << "PM2" << FieldEdits{{"hidden_parts.0", 7}, {"hidden_parts.1", 5}, {"speed_parts.0", 7}, {"speed_parts.1", 7}}
        << FieldValues{{"hidden_tiers", 1}, {"speed_tiers", 2}};
    QTest::newRow("PM2008 full bar at level 0 is level 1")
        << "PM2008" << FieldEdits{{"experience_percent", 100}, {"title", 0}}
        << FieldValues{{"level", 1}, {"experience_percent", 0}, {"title", 0}};
    QTest::newRow("PM2008 level change resets experience")
        << "PM2008" << FieldEdits{{"experience_percent", 30}, {"level", 2}} << FieldValues{{"level", 2}, {"experience_percent", 0}};
    QTest::newRow("PM2008 back at level 0 has the first title")
        << "PM2008" << FieldEdits{{"experience_percent", 30}, {"title", 0}, {"level", 0}}
        << FieldValues{{"level", 0}, {"experience_percent", 0}, {"title", 1}};
    // At the top level, 50 here, the bar is held full whatever experience was set before.
    QTest::newRow("RF5 top level holds a full bar")
        << "RF5" << FieldEdits{{"experience_percent", 0}, {"level", 50}} << FieldValues{{"level", 50}, {"experience_percent", 100}};
    // A full bar completes the level only from the 20th play: 19 plays keep level 25 at 100, and
    // 20 plays make it level 26 at 0.
    QTest::newRow("RF5 full bar stays before the 20th play")
        << "RF5" << FieldEdits{{"level", 25}, {"plays", 19}, {"experience_percent", 100}}
        << FieldValues{{"level", 25}, {"experience_percent", 100}};
    QTest::newRow("RF5 20th play completes the level")
        << "RF5" << FieldEdits{{"level", 25}, {"plays", 20}, {"experience_percent", 100}}
        << FieldValues{{"level", 26}, {"experience_percent", 0}};
    // The same driver edits as in the roll-over row leave both values as sent on an SD3 card.
    QTest::newRow("rules of another format stay off")
        << "SD3" << FieldEdits{{"driver_level", 2}, {"driver_experience", 150}} << FieldValues{{"driver_level", 2}, {"driver_experience", 150}};
}

// The racing cards apply their rules edit by edit, in the order the edits come, the PM2008 and
// RF5 cards their level and experience rules, and the PM2 card counts its tiers, in a preview as
// in a save.
void tst_MockCore::racingCardRules()
{
    QFETCH(QString, format);
    QFETCH(FieldEdits, edits);
    QFETCH(FieldValues, expected);
    QTemporaryDir folder;
    // One card carries every field any row uses, all editable, so each row changes only the
    // format. The maxima set the top levels the rows rely on: 60 for the three level fields, 50
    // for "level", 100 for the bar, 65535 for the counts, and 5999999 in steps of 10 for the time.
    QJsonArray fields;
    for (const char *id : {"driver_level", "02_PlayerLevel", "20_PartnerLevel"})
        fields.append(QJsonObject{{"id", id}, {"value", "0"}, {"maximum", "60"}, {"editable", true}});
    fields.append(QJsonObject{{"id", "level"}, {"value", "0"}, {"maximum", "50"}, {"editable", true}});
    fields.append(QJsonObject{{"id", "experience_percent"}, {"value", "0"}, {"maximum", "100"}, {"editable", true}});
    for (const char *id : {"driver_experience", "player_experience", "partner_experience", "18_Partner", "equipped_rim",
                           "owned_rim.1", "05_Body.0", "05_Body.1", "hidden_parts.0", "hidden_parts.1", "speed_parts.0",
                           "speed_parts.1", "hidden_tiers", "speed_tiers", "title", "plays"})
        fields.append(QJsonObject{{"id", id}, {"value", "0"}, {"maximum", "65535"}, {"editable", true}});
    fields.append(QJsonObject{{"id", "time_ms.0"}, {"value", "0"}, {"maximum", "5999999"}, {"step", "10"},
                              {"format", "duration-ms"}, {"editable", true}});
    QFile seed(folder.filePath(QStringLiteral("cards.json")));
    QVERIFY(seed.open(QIODevice::WriteOnly));
    // The card document is written as the only entry, "card-1", with the row's format.
    seed.write(QJsonDocument(QJsonObject{{"card-1", QJsonObject{{"format", format}, {"fields", fields}}}}).toJson());
    seed.close();
    const mocktest::MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init"},
                                                 {"ORVANEL_MOCK_CAPABILITIES", "cards.editor:2,cards.raw-export:1"},
                                                 {"ORVANEL_MOCK_CARDS", QFile::encodeName(seed.fileName())}});
    using protocol::GameRequest;
    RunningMock mock(folder.path());
    mock.sendHello(mock.token);
    QVERIFY(mock.nextFrame());
    std::uint64_t id = 2;
    const auto send = [&](const GameRequest &request) -> protocol::GameReply {
        mock.sendGame(request, id);
        for (;;) {
            const std::optional<ipc::Frame> frame = mock.nextFrame();
            if (!frame)
                return {};
            if (frame->id == id) {
                ++id;
                return frame->envelope.game_reply();
            }
        }
    };
    GameRequest request;
    request.set_operation(GameRequest::CARD_OPEN);
    request.set_card("card-1");
    const protocol::CardEditorDocument opened = send(request).card_document();
    request.set_card_view(opened.view());
    // An SD3 card has no raw image; the memory cards have their 256 bytes.
    QCOMPARE(opened.raw_image().size(), format == u"SD3" ? size_t(0) : size_t(256));
    // All edits go into one request. It is sent first as a preview, then unchanged as a save, and
    // both replies must give the expected values.
    for (const auto &[field, value] : edits) {
        protocol::CardFieldEdit *edit = request.add_field_edits();
        edit->set_control_id(field.toStdString());
        edit->set_value(value);
    }
    for (const GameRequest::Operation operation : {GameRequest::CARD_PREVIEW, GameRequest::CARD_SAVE}) {
        request.set_operation(operation);
        const protocol::GameReply reply = send(request);
        QCOMPARE(reply.status(), protocol::ServiceResult::OK);
        FieldValues values;
        // Only the fields the row names are gathered. FieldValues is a map, so the comparison does
        // not depend on field order.
        for (const protocol::CardEditorField &field : reply.card_document().fields()) {
            if (expected.contains(QString::fromStdString(field.id())))
                values.insert(QString::fromStdString(field.id()), field.value());
        }
        QCOMPARE(values, expected);
    }
}

// With patches-fail, a PATCHES request is answered with INVALID_STATE. The patches stay as seeded,
// "a" on and "b" off, and the snapshot carries a non-empty error text.
void tst_MockCore::gameToolsPatchesFail()
{
    QTemporaryDir folder;
    QFile seed(folder.filePath(QStringLiteral("tools.json")));
    QVERIFY(seed.open(QIODevice::WriteOnly));
    seed.write(R"({"patches":[{"id":"a","enabled":true},{"id":"b"}]})");
    seed.close();
    const mocktest::MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init,patches-fail"},
                                                 {"ORVANEL_MOCK_TOOLS", QFile::encodeName(seed.fileName())}});
    RunningMock mock(folder.path());
    mock.sendHello(mock.token);
    QVERIFY(mock.nextFrame());
    protocol::GameRequest request;
    request.set_operation(protocol::GameRequest::PATCHES);
    request.add_patches("b");
    mock.sendGame(request, 2);
    const std::optional<ipc::Frame> frame = mock.nextFrame();
    QVERIFY(frame);
    const protocol::GameReply &reply = frame->envelope.game_reply();
    QCOMPARE(reply.status(), protocol::ServiceResult::INVALID_STATE);
    QVERIFY(reply.snapshot().patches(0).enabled());
    QVERIFY(!reply.snapshot().patches(1).enabled());
    QVERIFY(!reply.snapshot().patches_error().empty());
}

// The flag takes service.initialization out of both the descriptor and the hello, and the other
// three default capabilities remain, as capabilityEdits_data lists them.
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

namespace {

// A copy of the mock core in a folder of its own, so that a set-up file can lie beside it.
class MockCopy
{
public:
    // Copies the built mock to "bin/runtime" in a folder of its own and writes the set-up file
    // beside it as "<program>.mock.json". A null setup writes no file, while an empty but non-null
    // one writes an empty file. A failed copy or write is not reported here; it shows only when
    // the program runs.
    explicit MockCopy(const QByteArray &setup)
    {
        program = folder.filePath(QStringLiteral("bin/runtime"));
        QDir().mkpath(folder.filePath(QStringLiteral("bin")));
        QFile::copy(mocktest::mockCorePath(), program);
        QFile file(program + QStringLiteral(".mock.json"));
        if (!setup.isNull() && file.open(QIODevice::WriteOnly))
            file.write(setup);
    }

    // Runs it to its end: exit code, standard output and standard error.
    std::tuple<int, QByteArray, QByteArray> run(const QStringList &arguments) const
    {
        // Waits up to 20 seconds. -1 means it did not finish in time and -2 that it crashed;
        // otherwise the exit code comes back with everything printed on both streams.
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(20000))
            return {-1, {}, {}};
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2, process.readAllStandardOutput(),
                process.readAllStandardError()};
    }

    // The folder, and the copy with it, is removed when the MockCopy goes out of scope.
    QTemporaryDir folder;
    QString program;
};

} // namespace

// The set-up file wins over the environment (adding its flags to the environment's), arguments
// win over both; its capabilities edit the declared set.
void tst_MockCore::setupFileBesideTheProgram()
{
    // The aotAbi object and the host requirements are expected back exactly as the file gives
    // them.
    const QJsonObject abi{{"name", "viper-native-worker"}, {"version", 1}, {"binding", QString(64, u'b')}};
    const QJsonObject requirements{{"minVersion", "0.1.4"}, {"capabilities", QJsonObject{{"host.contract", 1}}}};
    // The file's capability entries are edits: "game.lifecycle" at 2, and null to remove
    // "service.initialization". Its behaviour is a list holding info-exit-3.
    const MockCopy mock(QJsonDocument(QJsonObject{{"systemId", "igspc"},
                                                  {"service", "input"},
                                                  {"capabilities", QJsonObject{{"game.lifecycle", 2}, {"service.initialization", QJsonValue::Null}}},
                                                  {"dataSchemas", QJsonObject{{"settings", 1}}},
                                                  {"aotAbi", abi},
                                                  {"hostRequirements", requirements},
                                                  {"behaviour", QJsonArray{"info-exit-3"}}})
                            .toJson());
    // The file also gives every value here except package.catalog and the info-no-requirements
    // flag, which show what the environment still adds.
    const mocktest::MockEnvironment environment({{"ORVANEL_MOCK_SYSTEM", "konami-viper"},
                                                 {"ORVANEL_MOCK_SERVICE", "runtime"},
                                                 {"ORVANEL_MOCK_BEHAVIOUR", "info-no-requirements"},
                                                 {"ORVANEL_MOCK_CAPABILITIES", "game.lifecycle:3,package.catalog:1"}});

    // First run, with the file and the environment only: exit code 3 and the refusal message, both
    // from the file's flag.
    auto [code, output, errors] = mock.run({QStringLiteral("--orvanel-core-info")});
    QCOMPARE(code, 3); // the file's flag
    QCOMPARE(errors, QByteArray("mock core refused the probe\n"));
    const QJsonObject descriptor = QJsonDocument::fromJson(output).object();
    QCOMPARE(descriptor.value("systemId").toString(), QStringLiteral("igspc"));
    QCOMPARE(descriptor.value("service").toString(), QStringLiteral("input"));
    // The file's service is an input service, which declares the input capabilities as well.
    const QJsonObject inputCapabilities{{"input.configuration", 1}, {"input.live", 1},     {"input.aim", 1},
                                        {"input.aim.test", 1},      {"input.position", 1}, {"input.native-choice", 1},
                                        {"game.identifiers.native", 1}};
    const auto withInput = [&](QJsonObject capabilities) {
        for (auto entry = inputCapabilities.begin(); entry != inputCapabilities.end(); ++entry)
            capabilities.insert(entry.key(), entry.value());
        return capabilities;
    };
    // game.lifecycle is 2 from the file, over 3 from the environment; package.catalog comes from
    // the environment; service.initialization is gone through the file's null; and the input
    // service adds its own entries.
    QCOMPARE(descriptor.value("capabilities").toObject(),
             withInput({{"game.lifecycle", 2}, {"presentation.surface", 2}, {"core.configuration", 1}, {"package.catalog", 1}}));
    QCOMPARE(descriptor.value("dataSchemas").toObject(), (QJsonObject{{"settings", 1}}));
    QCOMPARE(descriptor.value("aotAbi").toObject(), abi);
    QVERIFY(!descriptor.contains("hostRequirements")); // the environment's flag still counts

    // Second run. The arguments choose the system, clear the behaviour flags of both the file and
    // the environment with an empty value, and replace all capability edits with one. So the exit
    // code is 0, the host requirements come back, and the capabilities are the defaults with
    // core.configuration at 5, plus the input entries, since the file's service still applies.
    std::tie(code, output, errors) = mock.run({QStringLiteral("--orvanel-core-info"), QStringLiteral("--mock-system=sega-nu"),
                                               QStringLiteral("--mock-behaviour="),
                                               QStringLiteral("--mock-capabilities=core.configuration:5")});
    QCOMPARE(code, 0);
    const QJsonObject argued = QJsonDocument::fromJson(output).object();
    QCOMPARE(argued.value("systemId").toString(), QStringLiteral("sega-nu"));
    QCOMPARE(argued.value("hostRequirements").toObject(), requirements);
    QCOMPARE(argued.value("capabilities").toObject(), withInput({{"service.initialization", 1}, {"game.lifecycle", 1},
                                                                  {"presentation.surface", 2}, {"core.configuration", 5}}));
}

// The set-up file makes the game core too: its system and capabilities in the game endpoint's
// hello, its native options as the start of every scope, which the stored choices of the scopes
// then turn into the execution backend they come to.
void tst_MockCore::setupFileMakesTheGameCore()
{
    // The file gives the system id, a capability edit and the native options; executionBackend
    // null means a scope has no choice of its own.
    const MockCopy copy(QJsonDocument(QJsonObject{{"systemId", "konami-viper"},
                                                  {"capabilities", QJsonObject{{"game.lifecycle", 2}}},
                                                  {"nativeOptions", QJsonObject{{"executionBackend", QJsonValue::Null},
                                                                                {"scale", 2}}}})
                            .toJson());
    QTemporaryDir work;
    const QString state = work.filePath(QStringLiteral("state"));
    // The environment's system and scale lose to the file's: the hello names the file's system,
    // and scale is 2 in every scope.
    const mocktest::MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init"},
                                                 {"ORVANEL_MOCK_SYSTEM", "igspc"},
                                                 {"ORVANEL_MOCK_NATIVE_OPTIONS", R"({"scale":1})"},
                                                 {"ORVANEL_GAME_STATE", QFile::encodeName(state)}});
    using protocol::GameRequest;
    const auto options = [](const std::optional<ipc::Frame> &frame) {
        return frame ? QJsonDocument::fromJson(QByteArray::fromStdString(frame->envelope.game_reply().snapshot().native_options()))
                           .object()
                     : QJsonObject();
    };
    // Builds the options expected for a scope: its own choice, whether it inherits, the backend it
    // comes to, and nativeAvailable false beside scale 2.
    const auto backend = [](const QJsonValue &choice, bool inherited, const char *effective) {
        return QJsonObject{{"executionBackend", choice}, {"scale", 2}, {"executionBackendInherited", inherited},
                           {"executionBackendEffective", effective}, {"nativeAvailable", false}};
    };
    {
        RunningMock mock(work.path(), copy.program);
        mock.sendHello(mock.token);
        const std::optional<ipc::Frame> hello = mock.nextFrame();
        QVERIFY(hello && hello->envelope.has_server_hello());
        QCOMPARE(hello->envelope.server_hello().core_id(), std::string("konami-viper"));
        QMap<std::string, std::uint32_t> capabilities;
        for (const protocol::Capability &capability : hello->envelope.server_hello().capabilities())
            capabilities.insert(capability.id(), capability.version());
        QCOMPARE(capabilities.value("game.lifecycle"), 2u);

        mock.sendGame(GameRequest::OPEN_CORE, 2, "@core");
        // The core scope without a choice inherits and comes to "emulated".
        QCOMPARE(options(mock.nextFrame()), backend(QJsonValue::Null, true, "emulated"));
        GameRequest change;
        change.set_operation(GameRequest::NATIVE_OPTIONS);
        change.set_native_options(R"({"executionBackend":"native"})");
        mock.sendGame(change, 3);
        QCOMPARE(options(mock.nextFrame()), backend("native", false, "native"));

        // A game without a choice inherits the core's; its own choice wins.
        mock.sendGame(GameRequest::OPEN, 4, "konami-viper.wcombat");
        QCOMPARE(options(mock.nextFrame()), backend(QJsonValue::Null, true, "native"));
        change.set_native_options(R"({"executionBackend":"emulated"})");
        mock.sendGame(change, 5);
        QCOMPARE(options(mock.nextFrame()), backend("emulated", false, "emulated"));
        mock.sendGame(GameRequest::CLOSE, 6);
        QVERIFY(mock.process.waitForFinished(5000));
    }
    // A restarted core reports what each scope stored.
    RunningMock mock(work.path(), copy.program);
    mock.sendHello(mock.token);
    QVERIFY(mock.nextFrame());
    // The restarted core reads back both stored choices, and neither is inherited now.
    mock.sendGame(GameRequest::OPEN, 2, "konami-viper.wcombat");
    QCOMPARE(options(mock.nextFrame()), backend("emulated", false, "emulated"));
    mock.sendGame(GameRequest::OPEN_CORE, 3, "@core");
    QCOMPARE(options(mock.nextFrame()), backend("native", false, "native"));
}

void tst_MockCore::unusableSetupFile()
{
    // Five unusable files: not JSON, a JSON array, a capability version given as text, native
    // options given as text, and a behaviour given as text rather than a list. Each makes the
    // probe exit with code 2 and name the file on standard error.
    for (const QByteArray &setup : {QByteArray("{"), QByteArray("[]"), QByteArray(R"({"capabilities":{"a":"1"}})"),
                                    QByteArray(R"({"nativeOptions":"{}"})"),
                                    QByteArray(R"({"behaviour":"validate-refuse"})")}) {
        const MockCopy mock(setup);
        const auto [code, output, errors] = mock.run({QStringLiteral("--orvanel-core-info")});
        QCOMPARE(code, 2);
        QVERIFY2(errors.startsWith("orvanel_mock_core: invalid set-up file " + QFile::encodeName(mock.program) + ".mock.json: "),
                 errors.constData());
    }
}

void tst_MockCore::helperCommandLines_data()
{
    QTest::addColumn<QStringList>("arguments"); // G: the game folder, RT: a folder, P: content folder, F: content file
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output"); // "identity:<path key>=<path>" for an identity
    QTest::addColumn<QByteArray>("errors");

    // Two outputs are special. "descriptor" checks only that a descriptor with formatVersion 1 is
    // printed, and "identity:" rows are parsed by the test below; every other row compares the
    // output byte for byte.
    QTest::newRow("description with a runtime directory") << QStringList{"--orvanel-core-info", "--runtime-directory", "RT"}
                                                          << QByteArray() << 0 << QByteArray("descriptor") << QByteArray();
    // "G/game.json" is a file, not a folder, so it counts as no runtime directory.
    QTest::newRow("description without a runtime directory")
        << QStringList{"--orvanel-core-info", "--runtime-directory", "G/game.json"} << QByteArray() << 1 << QByteArray()
        << QByteArray("mock core: no runtime directory\n");
    QTest::newRow("a game") << QStringList{"--orvanel-validate-game", "G", "game.json", "RT"} << QByteArray() << 0
                            << QByteArray() << QByteArray();
    // The definition path is relative to the game folder. A name that is missing and a name that
    // is a folder both get the same message.
    QTest::newRow("a game without its definition") << QStringList{"--orvanel-validate-game", "G", "data/none.json", "RT"}
                                                   << QByteArray() << 1 << QByteArray()
                                                   << QByteArray("mock core: game definition missing: data/none.json\n");
    QTest::newRow("a definition that is a folder") << QStringList{"--orvanel-validate-game", "G", "data", "RT"} << QByteArray()
                                                   << 1 << QByteArray() << QByteArray("mock core: game definition missing: data\n");
    QTest::newRow("a game without a runtime folder") << QStringList{"--orvanel-validate-game", "G", "game.json", "G/game.json"}
                                                     << QByteArray() << 1 << QByteArray()
                                                     << QByteArray("mock core: no runtime directory\n");
    QTest::newRow("a game refused") << QStringList{"--orvanel-validate-game", "G", "game.json", "RT"}
                                    << QByteArray("validate-refuse") << 1 << QByteArray()
                                    << QByteArray("mock core refused game.json\n");
    // Floods of 2 MiB check that the whole output comes through.
    QTest::newRow("a game flooded") << QStringList{"--orvanel-validate-game", "G", "game.json", "RT"}
                                    << QByteArray("validate-flood") << 0 << QByteArray(2 * 1024 * 1024, 'v') << QByteArray();
    QTest::newRow("content in a folder") << QStringList{"--orvanel-probe-external", "P", "RT"} << QByteArray() << 0
                                         << QByteArray("identity:media=P") << QByteArray();
    QTest::newRow("content in a file") << QStringList{"--orvanel-probe-external", "F"} << QByteArray() << 0
                                       << QByteArray("identity:media=F") << QByteArray();
    // probe-other-media-key changes the printed media key, and the ":changed" ending tells the
    // test below to expect that.
    QTest::newRow("content of another media key") << QStringList{"--orvanel-probe-external", "P"}
                                                  << QByteArray("probe-other-media-key") << 0
                                                  << QByteArray("identity:media=P:changed") << QByteArray();
    // The game folder holds no identity file, so its content is not recognised; a path that does
    // not exist gets the same message.
    QTest::newRow("content not recognised") << QStringList{"--orvanel-probe-external", "G"} << QByteArray() << 1 << QByteArray()
                                            << QByteArray("mock core: content not recognised\n");
    QTest::newRow("content missing") << QStringList{"--orvanel-probe-external", "G/none"} << QByteArray() << 1 << QByteArray()
                                     << QByteArray("mock core: content not recognised\n");
    QTest::newRow("content refused in silence") << QStringList{"--orvanel-probe-external", "P"}
                                                << QByteArray("probe-silent-fail") << 1 << QByteArray() << QByteArray();
    QTest::newRow("content flooded") << QStringList{"--orvanel-probe-external", "P"} << QByteArray("probe-flood") << 0
                                     << QByteArray(2 * 1024 * 1024, 'p') << QByteArray();
}

void tst_MockCore::helperCommandLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, flags);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, errors);

    QTemporaryDir folder;
    const QJsonObject identity{{"formatVersion", 1}, {"gameId", "orvanel.mock.game"}, {"mediaKey", "rev"}};
    // G holds a game.json and a data folder, P holds an identity file, F is an identity file on
    // its own, and RT stays empty.
    QVERIFY(QDir().mkpath(folder.filePath("G/data")) && QDir().mkpath(folder.filePath("RT")) && QDir().mkpath(folder.filePath("P")));
    for (const auto &[name, content] : {std::pair{"G/game.json", QByteArray("{}")},
                                        std::pair{"P/mock-identity.json", QJsonDocument(identity).toJson()},
                                        std::pair{"F", QJsonDocument(identity).toJson()}}) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    }
    QStringList resolved;
    // An argument whose first path segment is one of the four placeholders becomes a path in the
    // temporary folder, so "G/none" names a missing file there. Others, such as "data/none.json",
    // pass unchanged.
    for (const QString &argument : arguments) {
        const QString head = argument.section(QLatin1Char('/'), 0, 0);
        resolved.append(QStringList{"G", "RT", "P", "F"}.contains(head) ? folder.filePath(argument) : argument);
    }

    const mocktest::MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", flags}});
    QProcess process;
    process.start(mocktest::mockCorePath(), resolved);
    // QProcess keeps reading the child's output into its buffer while it waits, so the 2 MiB
    // floods do not stall the child.
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    const QByteArray printed = process.readAllStandardOutput();
    if (output == "descriptor") {
        QCOMPARE(QJsonDocument::fromJson(printed).object().value("formatVersion"), QJsonValue(1));
    } else if (output.startsWith("identity:")) {
        // The expected value has the form "key=place" with an optional ":changed".
        // "media=P:changed" checks the identity's "media" against the resolved P folder and
        // expects the media key "rev-changed" rather than "rev".
        const QList<QByteArray> parts = output.mid(9).split('=');
        const QJsonObject printedIdentity = QJsonDocument::fromJson(printed).object();
        const QByteArray place = parts.at(1).split(':').at(0);
        QCOMPARE(printedIdentity.value(QString::fromLatin1(parts.at(0))).toString(), folder.filePath(QString::fromLatin1(place)));
        QCOMPARE(printedIdentity.value("gameId").toString(), QStringLiteral("orvanel.mock.game"));
        QCOMPARE(printedIdentity.value("mediaKey").toString(), parts.at(1).endsWith(":changed") ? "rev-changed" : "rev");
    } else {
        QCOMPARE(printed, output);
    }
    QCOMPARE(process.readAllStandardError(), errors);
}

// "--orvanel-data-locations" prints its answer file as it is, or its own answer without one, and
// exits with the code it is asked for.
void tst_MockCore::dataLocationsHelper_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: no file named
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("its own answer") << QByteArray() << QByteArray() << 0;
    QTest::newRow("the file verbatim") << QByteArray("a log line\n{\"formatVersion\": 2}\n  ") << QByteArray() << 0;
    QTest::newRow("the file, then exit 1") << QByteArray("{}") << QByteArray("locations-exit:1") << 1;
}

void tst_MockCore::dataLocationsHelper()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, flags);
    QFETCH(int, exitCode);
    QTemporaryDir folder;
    // Not const, so the answer file's variable can be added after construction; it is set before
    // the process starts, which is what matters.
    mocktest::MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", flags}});
    if (!file.isEmpty()) {
        QFile answer(folder.filePath("answer"));
        QVERIFY(answer.open(QIODevice::WriteOnly) && answer.write(file) == file.size());
        environment.set("ORVANEL_MOCK_DATA_LOCATIONS", QFile::encodeName(answer.fileName()));
    }
    QProcess process;
    // The arguments are the state path and the game id; the state folder itself is never created.
    process.start(mocktest::mockCorePath(), {"--orvanel-data-locations", folder.filePath("state"), "game_a"});
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    const QByteArray printed = process.readAllStandardOutput();
    // With an answer file, the output must be exactly its bytes, the log line and trailing spaces
    // included, whatever exit code the flags ask for.
    if (!file.isEmpty()) {
        QCOMPARE(printed, file);
        return;
    }
    // Without one, the core answers with format 1, the game id given, and a first location at the
    // state path.
    const QJsonObject answer = QJsonDocument::fromJson(printed).object();
    QCOMPARE(answer.value("formatVersion"), QJsonValue(1));
    QCOMPARE(answer.value("gameId").toString(), QStringLiteral("game_a"));
    QCOMPARE(answer.value("locations").toArray().first().toObject().value("path").toString(), folder.filePath("state"));
}

// The validation service judges its resources the way the helpers judge their arguments.
void tst_MockCore::validationJobsAnswerLikeTheHelpers()
{
    QTemporaryDir folder;
    QVERIFY(QDir().mkpath(folder.filePath("game")) && QDir().mkpath(folder.filePath("runtime")) && QDir().mkpath(folder.filePath("media")));
    QFile definition(folder.filePath("game/game.json"));
    QVERIFY(definition.open(QIODevice::WriteOnly) && definition.write("{}") == 2);
    QFile identity(folder.filePath("media/mock-identity.json"));
    QVERIFY(identity.open(QIODevice::WriteOnly) && identity.write(R"({"gameId":"orvanel.mock.game","mediaKey":"rev"})") > 0);
    identity.close();

    // A validation service set up with the runtime folder. Its four resources are looked up by the
    // names given here.
    protocol::ServiceInitialize setup = ipc::makeServiceInitialize(protocol::ServiceInitialize::VALIDATION,
                                                                    folder.filePath("runtime"), QString(), QString(),
                                                                    QString(), false);
    // "broken" names a definition that does not exist in the same game folder, and "nothing"
    // points media at the game folder, which holds no identity file.
    ipc::addServiceResource(setup, "game", protocol::ServiceResource::GAME_PACKAGE, folder.filePath("game"), "game.json");
    ipc::addServiceResource(setup, "broken", protocol::ServiceResource::GAME_PACKAGE, folder.filePath("game"), "none.json");
    ipc::addServiceResource(setup, "media", protocol::ServiceResource::MEDIA, folder.filePath("media"), QString());
    ipc::addServiceResource(setup, "nothing", protocol::ServiceResource::MEDIA, folder.filePath("game"), QString());

    // A MockEnvironment with no variables, made for these runs like the others.
    const mocktest::MockEnvironment environment;
    // ServiceClient starts the mock itself with the setup. Each operation returns its result as
    // JSON, or throws with the core's message when refused.
    ipc::ServiceClient client(mocktest::mockCorePath(), "orvanel.mock", false, setup, {});
    QCOMPARE(client.operation(protocol::ServiceRequest::VALIDATE_GAME, "game", {}, {}, 20000).value("valid"), QJsonValue(true));
    const QJsonObject media = client.operation(protocol::ServiceRequest::IDENTIFY_MEDIA, "media", {}, {}, 20000);
    QCOMPARE(media.value("gameId").toString(), QStringLiteral("orvanel.mock.game"));
    QCOMPARE(media.value("media").toString(), folder.filePath("media"));
    // Returns the text of the error thrown, or an empty string when the operation succeeds, so an
    // unexpected success fails the comparison visibly.
    const auto refusal = [&](protocol::ServiceRequest_Operation operation, const char *resource) {
        try {
            client.operation(operation, resource, {}, {}, 20000);
        } catch (const std::exception &error) {
            return QString::fromUtf8(error.what());
        }
        return QString();
    };
    // The messages match the helpers' standard error lines in helperCommandLines_data, without the
    // trailing newline.
    QCOMPARE(refusal(protocol::ServiceRequest::VALIDATE_GAME, "broken"), QStringLiteral("mock core: game definition missing: none.json"));
    QCOMPARE(refusal(protocol::ServiceRequest::IDENTIFY_MEDIA, "nothing"), QStringLiteral("mock core: content not recognised"));
}

// An add-on is validated only with the executable approval, for the manifest that was approved.
void tst_MockCore::addonJobNeedsItsApproval()
{
    QTemporaryDir folder;
    QVERIFY(QDir().mkpath(folder.filePath("addon")) && QDir().mkpath(folder.filePath("runtime")));
    QFile manifest(folder.filePath("addon/manifest.json"));
    QVERIFY(manifest.open(QIODevice::WriteOnly) && manifest.write("{\"kind\":\"resource\"}") > 0);
    manifest.close();
    // The digest is taken over the same bytes written to the manifest and hex-encoded, so it
    // matches the file.
    const std::string digest = QCryptographicHash::hash("{\"kind\":\"resource\"}", QCryptographicHash::Sha256).toHex().toStdString();

    protocol::ServiceInitialize setup = ipc::makeServiceInitialize(protocol::ServiceInitialize::VALIDATION,
                                                                    folder.filePath("runtime"), QString(), QString(),
                                                                    QString(), false);
    // Adds an add-on resource for the shared folder, then sets the digest and the approval on the
    // entry just added, which is the last in the list.
    const auto addAddon = [&](const char *id, const std::string &sha256, bool executable) {
        ipc::addServiceResource(setup, id, protocol::ServiceResource::AOT_ADDON, folder.filePath("addon"), QString());
        protocol::ServiceResource *resource = setup.mutable_resources(setup.resources_size() - 1);
        resource->set_manifest_sha256(sha256);
        resource->set_executable(executable);
    };
    addAddon("approved", digest, true);
    addAddon("unapproved", digest, false);
    // "other" carries a digest that is not the manifest's, but with approval.
    addAddon("other", std::string(64, '0'), true);

    // The system is chosen in the environment and named again when the client is made.
    const mocktest::MockEnvironment environment({{"ORVANEL_MOCK_SYSTEM", "konami-viper"}});
    ipc::ServiceClient client(mocktest::mockCorePath(), "konami-viper", false, setup, {});
    QCOMPARE(client.operation(protocol::ServiceRequest::VALIDATE_ADDON, "approved", {}, {}, 20000).value("valid"),
             QJsonValue(true));
    const auto refusal = [&](const char *resource) {
        try {
            client.operation(protocol::ServiceRequest::VALIDATE_ADDON, resource, {}, {}, 20000);
        } catch (const std::exception &error) {
            return QString::fromUtf8(error.what());
        }
        return QString();
    };
    QCOMPARE(refusal("unapproved"), QStringLiteral("mock core: add-on without executable approval"));
    QCOMPARE(refusal("other"), QStringLiteral("mock core: add-on manifest is not the one approved"));
}

// QTEST_GUILESS_MAIN runs all the slots with a QCoreApplication and no GUI. The moc include is
// needed because the Q_OBJECT test class is declared in this source file.
QTEST_GUILESS_MAIN(tst_MockCore)
#include "tst_mockcore.moc"
