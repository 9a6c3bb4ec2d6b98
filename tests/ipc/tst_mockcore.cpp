// The mock core as a program: who it lets in and how it ends.

#include "compatibility.h"
#include "frame.h"
#include "mockcorefixture.h"

#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace orvanel;

namespace {

// The mock core in service mode on a private endpoint, and a socket connected to it.
class RunningMock
{
public:
    RunningMock()
    {
        endpoint = folder.filePath(QStringLiteral("ipc"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ORVANEL_SERVICE_ENDPOINT"), endpoint);
        environment.insert(QStringLiteral("ORVANEL_SERVICE_TOKEN"), token);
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

    void sendHello(const QString &presentedToken)
    {
        protocol::Envelope envelope;
        protocol::ClientHello *hello = envelope.mutable_client_hello();
        hello->set_protocol_major(1);
        hello->set_role(protocol::CLIENT_ROLE_FRONTEND);
        hello->set_session_token(presentedToken.toStdString());
        compat::fillFrontendHello(*hello);
        envelope.set_request_id(1);
        socket.write(ipc::encodeFrame(envelope, 1));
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

QTEST_GUILESS_MAIN(tst_MockCore)
#include "tst_mockcore.moc"
