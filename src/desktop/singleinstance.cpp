#include "singleinstance.h"

#include "platform/filelock.h"
#include "platform/localsockets.h"
#include "platform/nativeprocess.h"
#include "platform/safeopen.h"
#include "platform/savefile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSaveFile>
#include <QThread>
#include <QTimer>

#include <exception>

namespace orvanel {
namespace {

const QByteArray kActivationLine = QByteArrayLiteral("activate\n");
constexpr qint64 kMaxLineBytes = 32;

// Where the running instance listens, written beside its lock: the folders of local connections
// depend on the session's environment, which a later start need not share.
const QString kEndpointRecord = QStringLiteral("launcher.endpoint");
constexpr qint64 kMaxEndpointRecordBytes = 4096;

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

SingleInstance::~SingleInstance()
{
    // Nobody is sent to a server that has gone; the lock goes last.
    m_server.close();
    if (m_lock && m_lock->isLocked())
        QFile::remove(endpointRecordPath());
}

QString SingleInstance::instanceDirectory()
{
    return QDir(QDir::homePath()).filePath(QStringLiteral(".orvanel/instance"));
}

QString SingleInstance::endpointRecordPath() const
{
    return QDir(m_instanceDirectory).filePath(kEndpointRecord);
}

void SingleInstance::fail(Failure failure, const QString &description)
{
    m_failure = failure;
    m_description = description;
}

QString SingleInstance::errorText() const
{
    switch (m_failure) {
    case Failure::None:
        return QString();
    case Failure::InstanceDirectory:
        return tr("Cannot create the application instance directory.");
    case Failure::InstanceLock:
        // Permissions are worth checking unless the folder's file system cannot lock at all.
        return m_lock && m_lock->lockingUnsupported()
            ? m_lock->errorString()
            : tr("Cannot access the application instance lock. Check the instance directory permissions.");
    case Failure::RunningElsewhere:
        return tr("Orvanel is already running, but its window could not be activated. No second instance was started.");
    case Failure::Described:
        break;
    }
    return m_description;
}

int SingleInstance::acquire()
{
    fail(Failure::None);
    m_runningElsewhere = false;
    if (m_instanceDirectory.isEmpty() || !QDir().mkpath(m_instanceDirectory)) {
        fail(Failure::InstanceDirectory);
        return Failed;
    }
    QFile::setPermissions(m_instanceDirectory, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QString lockPath;
    try {
        lockPath = platform::filesystemPath(QDir(m_instanceDirectory).filePath(QStringLiteral("launcher.lock")));
    } catch (const std::exception &e) {
        fail(Failure::Described, QString::fromUtf8(e.what()));
        return Failed;
    }
    m_lock = std::make_unique<platform::FileLock>(lockPath);

    for (int attempt = 0; attempt < m_timing.attempts; ++attempt) {
        switch (m_lock->tryLock()) {
        case platform::FileLock::Result::Acquired:
            if (listen())
                return Acquired;
            m_lock->unlock();
            return Failed;
        case platform::FileLock::Result::Failed:
            fail(Failure::InstanceLock);
            return Failed;
        case platform::FileLock::Result::Busy:
            break;
        }
        if (activateRunningInstance())
            return ActivatedOther;
        // The running instance may be starting or ending; once it has ended the lock is free.
        QThread::msleep(m_timing.pauseMs);
    }
    m_runningElsewhere = true;
    fail(Failure::RunningElsewhere);
    return Failed;
}

// Listens in this process's private folder of local connections and tells later starts where.
bool SingleInstance::listen()
{
    QString socketPath;
    try {
        socketPath = platform::localSocketPathIn(platform::localSocketDirectory(), m_serverName);
    } catch (const std::exception &e) {
        fail(Failure::Described, QString::fromUtf8(e.what()));
        return false;
    }
    // A socket file left by a crashed instance would make listen fail.
    QLocalServer::removeServer(socketPath);
    if (!m_server.listen(socketPath)) {
        fail(Failure::Described, m_server.errorString());
        return false;
    }
    // A record this user may not replace (left by a run as another user with this user's home)
    // is no live instance's: whoever had it held this lock. QSaveFile refuses to replace it, the
    // folder lets it go.
    if (QFileInfo record(endpointRecordPath()); record.exists() && !record.isSymLink() && !record.isWritable())
        QFile::remove(endpointRecordPath());
    QSaveFile record(endpointRecordPath());
    const QByteArray bytes = QFile::encodeName(m_server.fullServerName()) + '\n';
    if (!platform::openSaveFile(record) || record.write(bytes) != bytes.size() || !platform::commitSaveFile(record)) {
        m_server.close();
        fail(Failure::InstanceLock);
        return false;
    }
    return true;
}

// Sends the activation line to the server named beside the lock; false when there is none yet
// (the holder is still starting), it has gone, or it does not listen in a private folder of ours.
bool SingleInstance::activateRunningInstance()
{
    QFile record;
    if (!platform::openFileForReading(record, endpointRecordPath(), platform::FinalLink::Refuse))
        return false;
    const QByteArray bytes = record.read(kMaxEndpointRecordBytes + 1);
    if (bytes.size() > kMaxEndpointRecordBytes || !bytes.endsWith('\n'))
        return false;
    const QString socketPath = QFile::decodeName(bytes.chopped(1));
    if (!QDir::isAbsolutePath(socketPath) || QFile::encodeName(socketPath).size() > platform::kMaxLocalSocketPathBytes
        || !platform::isPrivateFolder(QFileInfo(socketPath).path()))
        return false;

    QLocalSocket socket;
    socket.connectToServer(socketPath, QIODevice::ReadWrite);
    return socket.waitForConnected(m_timing.connectMs) && socket.write(kActivationLine) == kActivationLine.size()
        && socket.waitForBytesWritten(m_timing.writeMs);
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
