#pragma once

#include "coredescriptor.h"
#include "frame.h"
#include "orvanel_protocol.pb.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace orvanel::ipc {

// Time limits of a service client in milliseconds. The defaults are the real ones; tests
// shorten them.
struct ServiceClientLimits {
    int startMs = 5000;
    int connectMs = 15000;
    int handshakeMs = 15000;
    int initializeMs = 15000;
    int registerMs = 60000;
    int writeMs = 5000;
    int jobGraceMs = 5000; // added to each wait for a job event; also the time a cancelled job gets
    int exitWaitMs = 3000; // for the core to end by itself when the client goes
    int killWaitMs = 5000;
    CoreProbeLimits probe;
};

// Runs one core executable as a private child in service mode and speaks the service
// conversation with it, synchronously: construction starts, connects, shakes hands and
// initialises (or throws); then one request at a time, each blocking its caller under a deadline
// and a stop token. No event loop is needed: every wait polls the process and the socket in
// 50 ms slices. Used by one thread only, the one that made it; another thread may only request a
// stop. Every failure is a std::runtime_error with a user-facing text, after which the owner
// destroys the client. Destruction ends the core (and its process group) and removes the
// private folder.
class ServiceClient
{
public:
    ServiceClient(const QString &program, const QString &systemId, bool inputService,
                  protocol::ServiceInitialize initialize, std::stop_token stop, const ServiceClientLimits &limits = {});
    ~ServiceClient();
    ServiceClient(const ServiceClient &) = delete;
    ServiceClient &operator=(const ServiceClient &) = delete;

    // Registers one more resource with a validation service.
    void registerResource(const QString &id, protocol::ServiceResource_Kind kind, const QString &path,
                          const QString &definition, std::stop_token stop);

    // Sends one request and returns its checked answer (a result other than OK throws its message).
    protocol::ServiceReply call(protocol::ServiceRequest request, std::stop_token stop, int timeout);

    // Runs one operation to its end, following the job it starts, and returns the result's
    // metadata. Past the timeout, or on a stop request, the job is cancelled and the operation
    // fails once the core confirms the end.
    QJsonObject operation(protocol::ServiceRequest_Operation operation, const std::string &resourceId,
                          const QString &gameId, std::stop_token stop, int timeout);

    // Numbers, stamps and writes one envelope; returns its request number.
    std::uint64_t send(protocol::Envelope &envelope);

    // The next frame from the core; poll, when set, runs on every slice of the wait.
    Frame receive(std::stop_token stop, int timeout, const std::function<void()> &poll);

    const QJsonObject &coreDescriptor() const { return descriptor; }
    const QString &serviceContextId() const { return contextId; }
    const QString &privateDirectory() const { return directoryPath; }
    qint64 processId() const { return process.processId(); }

private:
    void start(const QString &program, const QString &systemId, bool inputService,
               protocol::ServiceInitialize initialize, std::stop_token stop);
    void connectToCore(const QString &endpoint, std::stop_token stop);
    void shakeHands(const QString &program, const QString &systemId, const QString &token, std::stop_token stop);
    void drainProcess();
    void readSocket();
    void decodeInbox();
    void endProcess(int graceMs);

    std::optional<QTemporaryDir> directory;
    QProcess process;
    QLocalSocket socket;
    QJsonObject descriptor;
    QString contextId;
    QString jobId;
    QString phase;
    QByteArray inbox;
    QByteArray errorTail;
    std::deque<Frame> pending;
    std::uint64_t lastRequestId = 0;

    ServiceClientLimits limits;
    QString directoryPath;
    QElapsedTimer lastDrain;
};

} // namespace orvanel::ipc
