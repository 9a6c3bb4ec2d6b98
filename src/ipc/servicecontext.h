#pragma once

#include "orvanel_protocol.pb.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <future>
#include <stop_token>
#include <string>

namespace orvanel::ipc {

// The service side of a core's service connection, embedded by a core's service program (our own
// mock core among them). Every ServiceRequest goes through handle(), which checks it in a fixed
// order and answers it with exactly one ServiceReply through sendEnvelope. The program plugs its
// work in through the four handlers; the context decides when they run and what their outcome
// becomes on the wire. At most one job runs at a time, on a thread of its own with a stop token;
// its start and end are reported as ServiceEvents under frame id 0.
//
// Lives in one thread that runs a Qt event loop: the 10 ms poll that reports finished jobs needs it.
class ServiceContext : public QObject
{
public:
    using SendEnvelope = std::function<void(const protocol::Envelope &envelope, std::uint64_t requestId)>;

    // Called by INITIALIZE after the resources are registered; a throw refuses the set-up.
    std::function<void(const protocol::ServiceInitialize &)> initializeHandler;
    // Does the work of the jobs and of DATA_LOCATIONS; the object returned becomes metadata_json.
    std::function<QJsonObject(const protocol::ServiceRequest &, const ServiceContext &, std::stop_token)>
        operationHandler;
    // true takes maintenance, false gives it back.
    std::function<void(bool)> maintenanceHandler;
    std::function<void()> closeHandler;

    const QString systemId;
    const bool inputService;

    ServiceContext(const QString &systemId, bool inputService, SendEnvelope sendEnvelope);
    // Cancels like requestCancel, then waits for a running job without reporting its end.
    ~ServiceContext() override;

    // Handles one received envelope. Returns false (doing nothing) when it carries no
    // ServiceRequest; otherwise exactly one reply has gone out under requestId, the id of the frame
    // that carried the envelope.
    bool handle(const protocol::Envelope &envelope, std::uint64_t requestId);

    void reply(protocol::ServiceRequest_Operation operation, std::uint64_t requestId,
               const protocol::ServiceResult &result, const QString &jobId = {}, const QString &leaseId = {});

    // The poll: reports a finished job (its FINISHED event) and frees the job slot.
    void jobEvent();

    // Validates and adds resources, all or nothing. Throws std::invalid_argument.
    void registerResources(const google::protobuf::RepeatedPtrField<protocol::ServiceResource> &resources);

    // A registered resource of the given kind; throws std::invalid_argument
    // "Unregistered or wrong-kind service resource". Safe to call from a running job.
    const protocol::ServiceResource &resource(const std::string &id, protocol::ServiceResource_Kind kind) const;
    QString resourcePath(const std::string &id, protocol::ServiceResource_Kind kind) const;

    // Writes the context id into an envelope the program builds itself.
    void stampContext(protocol::Envelope &envelope) const;

    // True for an envelope of this live context whose set-up has the usage (counted from 0:
    // 0 RUNTIME, 1 INPUT, 2 VALIDATION, 3 MAINTENANCE): admits game and input requests.
    bool accepts(const protocol::Envelope &envelope, int usage) const;

    // Marks the context closing, stops a running job and gives back a held lease. Does not wait.
    void requestCancel();

    const QString &serviceContextId() const { return contextId; }
    const protocol::ServiceInitialize &setup() const { return initialization; }
    bool isClosed() const { return closed; }
    bool jobRunning() const { return !activeJobId.isEmpty(); }

private:
    void handleRequest(const protocol::ServiceRequest &request, const std::string &envelopeContext,
                       std::uint64_t requestId);
    void initialize(const protocol::ServiceRequest &request, const std::string &envelopeContext, std::uint64_t requestId);
    void startJob(const protocol::ServiceRequest &request, std::uint64_t requestId);
    void releaseLease();
    void refuse(protocol::ServiceRequest_Operation operation, std::uint64_t requestId, protocol::ServiceResult_Code code,
                const char *message);
    // Answers, and returns false, when the usage does not allow the operation or no handler does its work.
    bool handlerServes(bool usageAllows, protocol::ServiceRequest_Operation operation, std::uint64_t requestId);

    QString contextId;
    QString activeJobId;
    QString leaseId;
    bool closing = false;
    bool closed = false;
    SendEnvelope sendEnvelope;
    protocol::ServiceInitialize initialization;
    QHash<QString, protocol::ServiceResource> registeredResources;
    std::future<protocol::ServiceResult> job;
    std::stop_source jobStop;
    QTimer jobPoll;
};

} // namespace orvanel::ipc
