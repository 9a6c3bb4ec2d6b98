/*
 * Asks an installed core to identify a media image or an installed game folder over one of two
 * channels: the core's validation service when it declares service initialization, otherwise a
 * one-shot helper process. Both channels produce the core's raw JSON answer as bytes.
 * probeExternalContent passes those bytes and the system identifier to checkContentIdentity, so
 * the checked identity has the same shape whichever channel produced it. Failures reach the caller
 * as Error, and the stop token is handed to either channel so that a cancellation ends the probe.
 */
#include "externalprobe.h"

#include "contentidentity.h"
#include "ipc/coredescriptor.h"
#include "ipc/serviceenvironment.h"
#include "packageerror.h"
#include "platform/privatetemporaryfolder.h"

#include <QJsonDocument>

namespace orvanel::packages {
namespace {

// Used wherever a probe ends without a readable reason, so the caller always gets a non-empty
// message.
const QString kNotIdentified = QStringLiteral("Core could not identify this content");

QByteArray askHelper(const QString &program, const QString &systemId, const QString &path,
                     const QString &runtimeDirectory, std::stop_token stop, const ExternalProbeLimits &limits)
{
    static const HelperMessages messages{QStringLiteral("Cannot start the installed core's content probe: "),
                                         QStringLiteral("Import cancelled"), QStringLiteral("Content probe timed out"),
                                         QStringLiteral("Content probe output exceeds limit")};
    QStringList arguments{QStringLiteral("--orvanel-probe-external"), path};
    // Only "igspc", whose content is an installed game folder, also receives the runtime
    // directory; every other system gets just the path.
    if (systemId == u"igspc")
        arguments.append(runtimeDirectory);
    const HelperOutcome outcome = runHelperProcess(program, arguments, std::move(stop), limits.probeMs, messages, limits.helper);
    if (!outcome.succeeded) {
        const QString reason = QString::fromUtf8(outcome.errorHead).trimmed();
        // A failed helper's trimmed start of standard error becomes the message; an empty or
        // whitespace-only one falls back to the fixed text.
        throw Error(reason.isEmpty() ? kNotIdentified : reason);
    }
    return outcome.output;
}

QByteArray askService(const QString &program, const QString &systemId, const QString &path,
                      const QString &runtimeDirectory, std::stop_token stop, const ExternalProbeLimits &limits)
{
    protocol::ServiceInitialize setup = ipc::makeServiceInitialize(
        protocol::ServiceInitialize::VALIDATION, runtimeDirectory, QString(), QString(), platform::temporaryFolder(), false);
    ipc::addServiceResource(setup, QStringLiteral("media"), protocol::ServiceResource::MEDIA, path, QString());
    try {
        ipc::ServiceClient service(program, systemId, false, setup, stop, limits.service);
        const QJsonObject identity
            = service.operation(protocol::ServiceRequest::IDENTIFY_MEDIA, "media", {}, stop, limits.probeMs);
        // Compact JSON puts the service's answer in the same byte form as helper output for the
        // shared check.
        return QJsonDocument(identity).toJson(QJsonDocument::Compact);
    } catch (const std::exception &error) {
        // The object that asked is going away: whatever the service said, the import was cancelled.
        if (stop.stop_requested())
            throw Error(QStringLiteral("Import cancelled"));
        // A refusal without a text must still read as a failure.
        if (*error.what() == '\0')
            throw Error(kNotIdentified);
        throw;
    }
}

} // namespace

QJsonObject probeExternalContent(const QString &program, const QString &systemId, const QString &path,
                                 const QString &runtimeDirectory, std::stop_token stop, const ExternalProbeLimits &limits)
{
    const QByteArray answer = ipc::coreSupportsServiceInitialization(program)
        ? askService(program, systemId, path, runtimeDirectory, stop, limits)
        : askHelper(program, systemId, path, runtimeDirectory, stop, limits);
    return checkContentIdentity(answer, systemId);
}

} // namespace orvanel::packages
