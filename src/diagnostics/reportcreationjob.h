#pragma once

#include "reportjob.h"

#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

namespace orvanel {

// Everything the creation job needs, copied on the GUI thread when the job is built.
struct ReportCreationRequest {
    QString root;         // the diagnostics root
    QString sourceId;     // "session/…", "frontend/…", "crash/…", or "" for a report without a source
    QVariantMap source;   // that source's row of the last listing; empty without a source
    bool includeDump = false;
    QUrl screenshot;      // a local image, or empty
    QString appVersion;
    QString description;
    QVariantMap subject;  // {"category": "game"|"other", "gameId", "title"}, or empty
    bool includeEnvironment = false;
    QJsonObject environment; // the system snapshot (with "configuration"), when asked for
};

// Assembles a new report from the request in a staging folder under "reports", within the store's
// bounds, and publishes it as "reports/<id>" in one step. Evidence that is missing becomes a
// warning; evidence that is present but wrong fails the job, and a failed or cancelled job leaves
// the store as it was. Returns the new report's record.
ReportJobResult createReport(const ReportCreationRequest &request, std::stop_token stop);

} // namespace orvanel
