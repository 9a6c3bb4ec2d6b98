#include "singleinstance.h"

#include "platform/localsockets.h"
#include "platform/nativeprocess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QTimer>

#include <exception>

namespace orvanel {
namespace {

const QByteArray kActivationLine = QByteArrayLiteral("activate\n");
constexpr qint64 kMaxLineBytes = 32;

} // namespace

SingleInstance::SingleInstance(QString instanceDirectory, QObject *parent)
    : QObject(parent)
    , m_instanceDirectory(std::move(instanceDirectory))
{
    const QByteArray digest = QCryptographicHash::hash(m_instanceDirectory.toUtf8(), QCryptographicHash::Sha256).toHex();
    m_serverName = QStringLiteral("orvanel-launcher-") + QString::fromLatin1(digest.left(32));
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::instanceDirectory()
{
    try {
        return platform::localSocketDirectory();
    } catch (const std::exception &) {
        return QString(); // acquire() then reports that the folder cannot be created
    }
}

int SingleInstance::acquire()
{
    m_errorText.clear();
    if (m_instanceDirectory.isEmpty() || !QDir().mkpath(m_instanceDirectory)) {
        m_errorText = tr("Cannot create the application instance directory.");
        return Failed;
    }
    QFile::setPermissions(m_instanceDirectory, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QString lockPath;
    QString socketPath;
    try {
        lockPath = platform::filesystemPath(QDir(m_instanceDirectory).filePath(QStringLiteral("launcher.lock")));
        // The server listens beside its lock, so whoever finds the lock taken finds the server.
        socketPath = platform::localSocketPathIn(m_instanceDirectory, m_serverName);
    } catch (const std::exception &e) {
        m_errorText = QString::fromUtf8(e.what());
        return Failed;
    }
    m_lock = std::make_unique<QLockFile>(lockPath);
    // Held for the whole run, so it never expires by age; a lock whose process died is still
    // taken over, which QLockFile decides by the process id inside it.
    m_lock->setStaleLockTime(0);

    for (int attempt = 0; attempt < m_timing.attempts; ++attempt) {
        if (m_lock->tryLock(0)) {
            // A socket file left by a crashed instance would make listen fail.
            QLocalServer::removeServer(socketPath);
            if (m_server.listen(socketPath))
                return Acquired;
            m_errorText = m_server.errorString();
            m_lock->unlock();
            return Failed;
        }
        if (m_lock->error() != QLockFile::LockFailedError) {
            m_errorText = tr("Cannot access the application instance lock. Check the instance directory permissions.");
            return Failed;
        }

        QLocalSocket socket;
        socket.connectToServer(socketPath, QIODevice::ReadWrite);
        if (socket.waitForConnected(m_timing.connectMs) && socket.write(kActivationLine) == kActivationLine.size()
            && socket.waitForBytesWritten(m_timing.writeMs))
            return ActivatedOther;
        // The running instance may be starting or ending; once it has ended the lock is free.
        QThread::msleep(m_timing.pauseMs);
    }
    m_errorText = tr("Orvanel is already running, but its window could not be activated. No second instance was started.");
    return Failed;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *connection = m_server.nextPendingConnection()) {
        connection->setReadBufferSize(kMaxLineBytes);
        connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
        const auto checkLine = [this, connection] {
            if (!connection->canReadLine())
                return;
            // Only the first line of a connection counts; whatever else it sends is ignored.
            disconnect(connection, &QLocalSocket::readyRead, this, nullptr);
            if (connection->readLine(kMaxLineBytes + 1) == kActivationLine)
                emit activationRequested();
            connection->disconnectFromServer();
        };
        connect(connection, &QLocalSocket::readyRead, this, checkLine);
        // A client that never sends a whole line is dropped.
        QTimer::singleShot(m_timing.idleConnectionMs, connection, [connection] {
            connection->abort();
            connection->deleteLater();
        });
        checkLine();
    }
}

} // namespace orvanel
