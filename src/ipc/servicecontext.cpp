/*
 * Serves a core's service connection. handle() checks each ServiceRequest's id, size, operation
 * and carried fields, then routes it through initialization, the context-id check and per-usage
 * rules, and answers through sendEnvelope. INITIALIZE validates roots and resources and, once
 * initializeHandler accepts, mints the random context id that every later request must carry. The
 * job operations run operationHandler on a std::async thread with a stop token. A 10 ms QTimer
 * poll in jobEvent() collects the future and sends the FINISHED event; until then activeJobId
 * answers other work with BUSY. Maintenance leases and closing share leaseId, closing and closed.
 */
#include "servicecontext.h"

#include "randomid.h"
#include "serviceresult.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>

#include <chrono>
#include <stdexcept>

namespace orvanel::ipc {

using protocol::ServiceInitialize;
using protocol::ServiceRequest;
using protocol::ServiceResource;
using protocol::ServiceResult;

namespace {

// Cap on the request's ByteSizeLong(); a larger request is rejected along with bad ids and
// operations, before any field is looked at.
constexpr size_t kMaxRequestBytes = 0x20000;
// Applies both to one batch and to the total held. With 100 resources registered, a batch of 28
// fits (128) while a batch of 29 is refused (129).
constexpr qsizetype kMaxResources = 128;
// Limit in UTF-16 code units (QString::size) on a GAME_PACKAGE definition.
constexpr qsizetype kMaxDefinitionUnits = 1024;
// Interval of jobPoll, so a finished job's FINISHED event can trail its real end by about this
// much.
constexpr int kJobPollMs = 10;

// Written into ServiceResult.stage: "service" marks outcomes decided by the context, "validation"
// those of a job's work.
const char *const kServiceStage = "service";
const char *const kValidationStage = "validation";

// The fields each operation may carry; any other non-empty field refuses the whole request.
enum Field : unsigned {
    InitializeField = 1u << 0,
    ResourcesField = 1u << 1,
    ResourceIdField = 1u << 2,
    GameIdField = 1u << 3,
    JobIdField = 1u << 4,
    LeaseIdField = 1u << 5,
};

// Operations not listed here, such as CLOSE and MAINTENANCE_ACQUIRE, get an empty mask, so any
// non-empty field refuses them. IDENTIFY_MEDIA, VALIDATE_GAME and VALIDATE_ADDON share
// resource_id.
unsigned allowedFields(ServiceRequest::Operation operation)
{
    switch (operation) {
    case ServiceRequest::INITIALIZE:
        return InitializeField;
    case ServiceRequest::REGISTER_RESOURCES:
        return ResourcesField;
    case ServiceRequest::IDENTIFY_MEDIA:
    case ServiceRequest::VALIDATE_GAME:
    case ServiceRequest::VALIDATE_ADDON:
        return ResourceIdField;
    case ServiceRequest::DATA_LOCATIONS:
        return GameIdField;
    case ServiceRequest::MAINTENANCE_RELEASE:
        return LeaseIdField;
    case ServiceRequest::CANCEL_JOB:
        return JobIdField;
    default:
        return 0;
    }
}

// Strings count only when non-empty and resources only when the list has entries, so an empty
// value is treated as absent. Example: REGISTER_RESOURCES carrying a job_id yields
// ResourcesField|JobIdField, and the JobIdField bit left after masking refuses it.
unsigned carriedFields(const ServiceRequest &request)
{
    unsigned fields = 0;
    if (request.has_initialize())
        fields |= InitializeField;
    if (request.resources_size() > 0)
        fields |= ResourcesField;
    if (!request.resource_id().empty())
        fields |= ResourceIdField;
    if (!request.game_id().empty())
        fields |= GameIdField;
    if (!request.job_id().empty())
        fields |= JobIdField;
    if (!request.lease_id().empty())
        fields |= LeaseIdField;
    return fields;
}

// Accepts 1 to 80 characters: a lowercase letter or digit first, then lowercase letters, digits,
// '.', '_' or '-'. \A and \z anchor the whole string, so a trailing newline also fails.
bool isResourceId(const std::string &text)
{
    static const QRegularExpression pattern(QStringLiteral("\\A[a-z0-9][a-z0-9._-]{0,79}\\z"));
    return pattern.match(QString::fromStdString(text)).hasMatch();
}

// Exactly 64 lowercase hex digits, the length of a hex SHA-256 digest; uppercase digits are
// refused.
bool isDigest(const std::string &text)
{
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9a-f]{64}\\z"));
    return pattern.match(QString::fromStdString(text)).hasMatch();
}

// Accepts a relative slash-separated path with no empty, '.' or '..' segment; backslashes and
// colons are refused outright, so a drive prefix such as "C:" cannot pass. Example: "games/a.xml"
// passes, "games//a.xml" fails on its empty segment, "/a.xml" on being absolute.
bool isGameDefinition(const QString &definition)
{
    if (definition.isEmpty() || definition.size() > kMaxDefinitionUnits || QDir::isAbsolutePath(definition)
        || definition.contains(QLatin1Char('\\')) || definition.contains(QLatin1Char(':')))
        return false;
    // KeepEmptyParts keeps the empty segments made by a trailing or doubled slash, so the loop can
    // refuse them.
    const QStringList segments = definition.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    for (const QString &segment : segments) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
    }
    return true;
}

ServiceResult okResult()
{
    return makeServiceResult(ServiceResult::OK, {}, kServiceStage);
}

// Refusals during request handling throw std::invalid_argument; handle() turns the message into an
// INVALID_PARAMETER reply.
[[noreturn]] void reject(const char *text)
{
    throw std::invalid_argument(text);
}

} // namespace

ServiceContext::ServiceContext(const QString &systemId, bool inputService, SendEnvelope sendEnvelope)
    : systemId(systemId)
    , inputService(inputService)
    , sendEnvelope(std::move(sendEnvelope))
{
    jobPoll.setInterval(kJobPollMs);
    // The context object is this, so the connection ends with the ServiceContext; the poll runs
    // only while the owning thread's event loop turns.
    QObject::connect(&jobPoll, &QTimer::timeout, this, [this] { jobEvent(); });
    jobPoll.start();
}

ServiceContext::~ServiceContext()
{
    requestCancel();
    // The job lambda captures this, so the running job must finish before members are destroyed.
    // jobEvent is not called, so no FINISHED event goes out.
    if (job.valid())
        job.wait();
}

void ServiceContext::requestCancel()
{
    // closing makes accepts() false and initialize() refuse, and keeps jobEvent from sending
    // FINISHED.
    closing = true;
    jobStop.request_stop();
    releaseLease();
}

void ServiceContext::releaseLease()
{
    // The handler is told to release only when a lease is held; the lease id is forgotten even
    // when no handler is installed.
    if (!leaseId.isEmpty() && maintenanceHandler)
        maintenanceHandler(false);
    leaseId.clear();
}

void ServiceContext::stampContext(protocol::Envelope &envelope) const
{
    // Before INITIALIZE succeeds the field stays unset, so replies to early requests carry no
    // context id.
    if (!contextId.isEmpty())
        envelope.set_service_context_id(contextId.toStdString());
}

bool ServiceContext::accepts(const protocol::Envelope &envelope, int usage) const
{
    // usage + 1 maps the caller's zero-based count onto the enum values: accepts(envelope, 2)
    // matches a VALIDATION set-up, whose enum value is 3.
    return !contextId.isEmpty() && !closed && !closing && envelope.service_context_id() == contextId.toStdString()
        && int(initialization.usage()) == usage + 1;
}

void ServiceContext::reply(protocol::ServiceRequest_Operation operation, std::uint64_t requestId,
                           const ServiceResult &result, const QString &jobId, const QString &leaseId)
{
    protocol::Envelope envelope;
    stampContext(envelope);
    protocol::ServiceReply *answer = envelope.mutable_service_reply();
    answer->set_operation(operation);
    *answer->mutable_result() = result;
    // jobId and leaseId are written even when empty, so most replies carry empty strings in both.
    answer->set_job_id(jobId.toStdString());
    answer->set_lease_id(leaseId.toStdString());
    sendEnvelope(envelope, requestId);
}

void ServiceContext::refuse(protocol::ServiceRequest_Operation operation, std::uint64_t requestId,
                            protocol::ServiceResult_Code code, const char *message)
{
    reply(operation, requestId, makeServiceResult(code, QString::fromLatin1(message), kServiceStage));
}

bool ServiceContext::handlerServes(bool usageAllows, protocol::ServiceRequest_Operation operation,
                                   std::uint64_t requestId)
{
    if (!usageAllows) {
        refuse(operation, requestId, ServiceResult::INVALID_STATE, "Operation is unavailable for this service usage");
        return false;
    }
    if (!operationHandler) {
        refuse(operation, requestId, ServiceResult::UNSUPPORTED, "Unsupported service operation");
        return false;
    }
    return true;
}

bool ServiceContext::handle(const protocol::Envelope &envelope, std::uint64_t requestId)
{
    if (!envelope.has_service_request())
        return false;
    const ServiceRequest &request = envelope.service_request();
    try {
        // A std::invalid_argument from anywhere below is answered as a bad request under the same
        // requestId. Any other std::exception, such as std::system_error from std::async, becomes
        // IO_FAILURE, which makeServiceResult marks retryable.
        handleRequest(request, envelope.service_context_id(), requestId);
    } catch (const std::invalid_argument &error) {
        reply(request.operation(), requestId,
              makeServiceResult(ServiceResult::INVALID_PARAMETER, QString::fromUtf8(error.what()), kServiceStage));
    } catch (const std::exception &error) {
        reply(request.operation(), requestId,
              makeServiceResult(ServiceResult::IO_FAILURE, QString::fromUtf8(error.what()), kServiceStage));
    }
    return true;
}

void ServiceContext::handleRequest(const ServiceRequest &request, const std::string &envelopeContext,
                                   std::uint64_t requestId)
{
    const ServiceRequest::Operation operation = request.operation();
    // Request id 0 is refused because frame id 0 carries the ServiceEvents sent by startJob and
    // jobEvent.
    if (requestId == 0 || request.ByteSizeLong() > kMaxRequestBytes || operation == ServiceRequest::UNSPECIFIED
        || !ServiceRequest_Operation_IsValid(operation))
        reject("Invalid service request");
    // Any carried field outside the operation's mask refuses the request before any context state
    // is consulted.
    if ((carriedFields(request) & ~allowedFields(operation)) != 0)
        reject("Unexpected fields for service operation");

    // CLOSE on a never-initialized context, with no context id in the envelope, is answered OK and
    // sets closed, so any later INITIALIZE is refused.
    if (operation == ServiceRequest::CLOSE && contextId.isEmpty() && envelopeContext.empty()) {
        if (closeHandler)
            closeHandler();
        closed = true;
        reply(operation, requestId, okResult());
        return;
    }
    if (operation == ServiceRequest::INITIALIZE) {
        initialize(request, envelopeContext, requestId);
        return;
    }
    // From here on the envelope must carry the id minted by INITIALIZE.
    if (contextId.isEmpty() || closed || envelopeContext != contextId.toStdString()) {
        refuse(operation, requestId, ServiceResult::INVALID_STATE, "Initialize the service and use its context ID");
        return;
    }
    if (operation == ServiceRequest::CANCEL_JOB) {
        // Only asks the job to stop. The CANCELLED outcome arrives later as a FINISHED event from
        // jobEvent, and the job slot stays busy until then.
        if (jobRunning() && request.job_id() == activeJobId.toStdString()) {
            jobStop.request_stop();
            reply(operation, requestId, okResult());
        } else {
            refuse(operation, requestId, ServiceResult::CONFLICT, "Stale job ID");
        }
        return;
    }
    // While a job runs, every other operation, CLOSE included, is answered BUSY, which is marked
    // retryable.
    if (jobRunning()) {
        refuse(operation, requestId, ServiceResult::BUSY, "Service job is still active");
        return;
    }

    const ServiceInitialize::Usage usage = initialization.usage();
    switch (operation) {
    case ServiceRequest::CLOSE:
        // A held lease is given back before closeHandler runs.
        releaseLease();
        if (closeHandler)
            closeHandler();
        closed = true;
        reply(operation, requestId, okResult());
        return;
    case ServiceRequest::REGISTER_RESOURCES:
        // Only a VALIDATION context may add resources after set-up; other usages keep the set
        // fixed at INITIALIZE.
        if (usage != ServiceInitialize::VALIDATION) {
            refuse(operation, requestId, ServiceResult::INVALID_STATE, "Reinitialize the service to change runtime content");
            return;
        }
        registerResources(request.resources());
        reply(operation, requestId, okResult());
        return;
    case ServiceRequest::MAINTENANCE_ACQUIRE:
    case ServiceRequest::MAINTENANCE_RELEASE:
        if (usage != ServiceInitialize::MAINTENANCE || !maintenanceHandler) {
            refuse(operation, requestId, ServiceResult::INVALID_STATE, "A maintenance service is required");
            return;
        }
        if (operation == ServiceRequest::MAINTENANCE_ACQUIRE) {
            if (!leaseId.isEmpty()) {
                refuse(operation, requestId, ServiceResult::CONFLICT, "Maintenance is already reserved");
                return;
            }
            // The handler runs before a lease id exists; if it throws, no lease is recorded and
            // handle() answers with the error.
            maintenanceHandler(true);
            leaseId = randomHexId();
            reply(operation, requestId, okResult(), {}, leaseId);
            return;
        }
        // Release must name the current lease. An empty or older id gets CONFLICT and leaves the
        // lease held.
        if (leaseId.isEmpty() || request.lease_id() != leaseId.toStdString()) {
            refuse(operation, requestId, ServiceResult::CONFLICT, "Stale maintenance lease");
            return;
        }
        maintenanceHandler(false);
        leaseId.clear();
        reply(operation, requestId, okResult());
        return;
    case ServiceRequest::DATA_LOCATIONS: {
        // Needs a non-input service whose usage is RUNTIME or MAINTENANCE. It runs synchronously
        // with a default stop_token, which never reports a stop.
        if (!handlerServes(!inputService && usage != ServiceInitialize::VALIDATION, operation, requestId))
            return;
        // Runs here, on the context's thread. The size of the answer is the client's to judge.
        const QJsonObject data = operationHandler(request, *this, std::stop_token());
        ServiceResult result = okResult();
        result.set_metadata_json(QJsonDocument(data).toJson(QJsonDocument::Compact).toStdString());
        reply(operation, requestId, result);
        return;
    }
    default:
        break;
    }

    // What is left are the four jobs.
    if (handlerServes(usage == ServiceInitialize::VALIDATION, operation, requestId))
        startJob(request, requestId);
}

void ServiceContext::initialize(const ServiceRequest &request, const std::string &envelopeContext,
                                std::uint64_t requestId)
{
    // Initialization is one-shot. A second INITIALIZE, one after CLOSE or requestCancel, or one
    // whose envelope already carries a context id, is refused.
    if (closed || closing || !contextId.isEmpty() || !envelopeContext.empty() || !request.has_initialize()) {
        refuse(request.operation(), requestId, ServiceResult::INVALID_STATE, "Service initialization is one-shot");
        return;
    }
    const ServiceInitialize &setup = request.initialize();
    const ServiceInitialize::Usage usage = setup.usage();
    const bool known = usage == ServiceInitialize::RUNTIME || usage == ServiceInitialize::INPUT
        || usage == ServiceInitialize::VALIDATION || usage == ServiceInitialize::MAINTENANCE;
    // An input service may be set up only for INPUT or VALIDATION; any other service for anything
    // but INPUT.
    const bool allowed = inputService ? (usage == ServiceInitialize::INPUT || usage == ServiceInitialize::VALIDATION)
                                      : usage != ServiceInitialize::INPUT;
    if (!known || !allowed)
        reject("Unsupported service usage");

    const bool needsState = usage == ServiceInitialize::RUNTIME || usage == ServiceInitialize::INPUT;
    // temporary_root is required for every usage and state_root for RUNTIME and INPUT; capture and
    // diagnostic roots are optional. Any root given must be an absolute, valid UTF-8 path, or
    // serviceResourcePath throws.
    serviceResourcePath(setup.temporary_root(), true);
    serviceResourcePath(setup.state_root(), needsState);
    serviceResourcePath(setup.capture_root(), false);
    serviceResourcePath(setup.diagnostic_root(), false);

    switch (usage) {
    case ServiceInitialize::VALIDATION:
        if (!setup.state_root().empty() || !setup.capture_root().empty() || !setup.overlay_file().empty()
            || setup.input_providers())
            reject("Validation cannot own persistent state or input");
        break;
    case ServiceInitialize::MAINTENANCE:
        if (setup.input_providers() || !setup.overlay_file().empty())
            reject("Maintenance cannot own input or presentation");
        break;
    case ServiceInitialize::RUNTIME: {
        // RUNTIME alone needs presentation_surface_version 2 and an overlay_file that names an
        // existing regular file.
        const QFileInfo overlay(serviceResourcePath(setup.overlay_file(), true));
        if (setup.presentation_surface_version() != 2 || !overlay.isFile())
            reject("Required presentation.surface v2 is unavailable");
        break;
    }
    default: // INPUT
        if (!setup.overlay_file().empty())
            reject("Unexpected overlay descriptor");
        break;
    }
    // Every other usage must leave presentation_surface_version at 0.
    if (usage != ServiceInitialize::RUNTIME && setup.presentation_surface_version() != 0)
        reject("Unexpected overlay descriptor");

    // registerResources undoes its own failures, but a throw from initializeHandler must also drop
    // what it added, hence the snapshot. contextId is minted only after both succeed, so a failed
    // INITIALIZE leaves the context open to another attempt.
    const QHash<QString, ServiceResource> before = registeredResources;
    registerResources(setup.resources());
    if (initializeHandler) {
        try {
            initializeHandler(setup);
        } catch (...) {
            registeredResources = before;
            throw;
        }
    }
    initialization = setup;
    contextId = randomHexId();
    reply(request.operation(), requestId, okResult());
}

void ServiceContext::startJob(const ServiceRequest &request, std::uint64_t requestId)
{
    // A fresh stop_source per job, so a stop requested for an earlier job cannot cancel this one.
    jobStop = std::stop_source();
    const std::stop_token stop = jobStop.get_token();
    // Copied, so the running job keeps this handler even if the program replaces operationHandler
    // meanwhile.
    const auto handler = operationHandler;
    // std::async throws std::system_error when no thread can be had: handle() answers IO_FAILURE.
    job = std::async(std::launch::async, [this, handler, request, stop]() -> ServiceResult {
        try {
            const QJsonObject data = handler(request, *this, stop);
            // A handler that returns normally after a stop request is still reported CANCELLED,
            // and its data is dropped.
            if (stop.stop_requested())
                return makeServiceResult(ServiceResult::CANCELLED, QStringLiteral("Operation cancelled"),
                                         kValidationStage);
            std::string json = QJsonDocument(data).toJson(QJsonDocument::Compact).toStdString();
            // Unlike DATA_LOCATIONS, job metadata larger than kMaxResultMetadataBytes turns the
            // outcome into VALIDATION_FAILED.
            if (qsizetype(json.size()) > kMaxResultMetadataBytes)
                return makeServiceResult(ServiceResult::VALIDATION_FAILED,
                                         QStringLiteral("Service metadata exceeds limit"), kValidationStage);
            ServiceResult result = makeServiceResult(ServiceResult::OK, {}, kServiceStage);
            result.set_metadata_json(std::move(json));
            return result;
        } catch (const std::invalid_argument &error) {
            return makeServiceResult(ServiceResult::INVALID_PARAMETER, QString::fromUtf8(error.what()),
                                     kValidationStage);
        } catch (const std::exception &error) {
            // An exception thrown after a stop request counts as cancellation, not as a failed
            // validation.
            return makeServiceResult(stop.stop_requested() ? ServiceResult::CANCELLED : ServiceResult::VALIDATION_FAILED,
                                     QString::fromUtf8(error.what()), kValidationStage);
        }
    });
    // Minted only after std::async has started the thread, so a failed launch leaves jobRunning()
    // false. The reply and PROGRESS event both go out before jobEvent can run on this thread.
    activeJobId = randomHexId();
    reply(request.operation(), requestId, okResult(), activeJobId);

    protocol::Envelope envelope;
    stampContext(envelope);
    protocol::ServiceEvent *event = envelope.mutable_service_event();
    event->set_phase(protocol::ServiceEvent::PROGRESS);
    event->set_job_id(activeJobId.toStdString());
    sendEnvelope(envelope, 0);
}

void ServiceContext::jobEvent()
{
    using namespace std::chrono_literals;
    // Non-blocking: returns unless the future is ready. get() then leaves the future invalid, so
    // each job is reported once.
    if (!job.valid() || job.wait_for(0ms) != std::future_status::ready)
        return;
    ServiceResult result;
    try {
        result = job.get();
    } catch (...) {
        // A handler threw something that is not a std::exception; the job still ends, visibly.
        result = makeServiceResult(ServiceResult::VALIDATION_FAILED, QStringLiteral("Service job failed"),
                                   kValidationStage);
    }
    // A stop requested through CANCEL_JOB overrides whatever the job returned, even OK.
    if (jobStop.stop_requested())
        result = makeServiceResult(ServiceResult::CANCELLED, QStringLiteral("Operation cancelled"), kValidationStage);
    // After requestCancel no event is sent, but the job slot is still freed.
    if (!closing) {
        protocol::Envelope envelope;
        stampContext(envelope);
        protocol::ServiceEvent *event = envelope.mutable_service_event();
        event->set_phase(protocol::ServiceEvent::FINISHED);
        event->set_job_id(activeJobId.toStdString());
        *event->mutable_result() = result;
        sendEnvelope(envelope, 0);
    }
    activeJobId.clear();
}

void ServiceContext::registerResources(const google::protobuf::RepeatedPtrField<ServiceResource> &resources)
{
    if (resources.size() > kMaxResources || registeredResources.size() + resources.size() > kMaxResources)
        reject("Too many service resources");

    // Works on a copy and commits only at the end, so any reject leaves registeredResources
    // unchanged. Duplicates are caught against earlier registrations and earlier entries of the
    // same batch.
    QHash<QString, ServiceResource> table = registeredResources;
    for (const ServiceResource &resource : resources) {
        const QString id = QString::fromStdString(resource.id());
        const ServiceResource::Kind kind = resource.kind();
        // kind must lie between CORE_RUNTIME and AOT_ADDON in enum order.
        if (!isResourceId(resource.id()) || table.contains(id) || kind < ServiceResource::CORE_RUNTIME
            || kind > ServiceResource::AOT_ADDON)
            reject("Invalid or duplicate service resource");
        // path_utf8 is required and must be absolute; the cleaned form is what is tested for
        // existence.
        const QFileInfo path(serviceResourcePath(resource.path_utf8(), true));
        if (!path.exists())
            reject("Service resource is unavailable");
        // MEDIA may be a file; every other kind must be an existing directory.
        if (kind != ServiceResource::MEDIA && !path.isDir())
            reject("Service resource must be a directory");
        if (kind == ServiceResource::AOT_ADDON) {
            // AOT_ADDON is allowed only on a non-input service with this one systemId, and needs a
            // digest. Every other kind must carry neither a digest nor the executable flag.
            if (inputService || systemId != QLatin1String("konami-viper") || !isDigest(resource.manifest_sha256()))
                reject("Invalid executable addon resource authority");
        } else if (!resource.manifest_sha256().empty() || resource.executable()) {
            reject("Unexpected executable addon authority");
        }
        // Only GAME_PACKAGE carries a definition, and it must pass isGameDefinition.
        if (kind != ServiceResource::GAME_PACKAGE) {
            if (!resource.definition().empty())
                reject("Unexpected registered game definition");
        } else if (!isGameDefinition(QString::fromStdString(resource.definition()))) {
            reject("Invalid registered game definition");
        }
        table.insert(id, resource);
    }
    registeredResources = std::move(table);
}

const ServiceResource &ServiceContext::resource(const std::string &id, ServiceResource::Kind kind) const
{
    const auto it = registeredResources.constFind(QString::fromStdString(id));
    // The id is looked up first and the kind checked after, so an id registered under another kind
    // is refused like an unknown one.
    if (it == registeredResources.constEnd() || it->kind() != kind)
        reject("Unregistered or wrong-kind service resource");
    return *it;
}

QString ServiceContext::resourcePath(const std::string &id, ServiceResource::Kind kind) const
{
    // Passes the stored path through serviceResourcePath again and returns its cleaned form.
    return serviceResourcePath(resource(id, kind).path_utf8(), true);
}

} // namespace orvanel::ipc
