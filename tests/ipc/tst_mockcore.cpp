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

QTEST_GUILESS_MAIN(tst_MockCore)
#include "tst_mockcore.moc"
