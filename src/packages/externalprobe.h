#pragma once

#include "helperprocess.h"
#include "ipc/serviceclient.h"

#include <QJsonObject>
#include <QString>

#include <stop_token>

namespace orvanel::packages {

// Deadlines of one content probe in milliseconds. The defaults are the real ones; tests shorten them.
struct ExternalProbeLimits {
    int probeMs = 120000;
    HelperLimits helper;
    ipc::ServiceClientLimits service;
};

// Asks an installed core what the content at path is: through its validation service (IDENTIFY_MEDIA
// of the resource "media") when the core declares "service.initialization", else through its helper
// "--orvanel-probe-external" (followed by the runtime directory for the system "igspc"). Returns the
// checked identity (checkContentIdentity). Throws Error with the probe's message: "Cannot start the
// installed core's content probe: " and the error text, "Import cancelled" on a stop request,
// "Content probe timed out", "Content probe output exceeds limit", the helper's standard error (its
// beginning, trimmed) or "Core could not identify this content"; the service client's errors pass
// through. Blocks the calling thread, the probe thread of ExternalContent.
QJsonObject probeExternalContent(const QString &program, const QString &systemId, const QString &path,
                                 const QString &runtimeDirectory, std::stop_token stop,
                                 const ExternalProbeLimits &limits = {});

} // namespace orvanel::packages
