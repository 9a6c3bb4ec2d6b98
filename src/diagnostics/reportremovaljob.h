#pragma once

#include "reportjob.h"

#include <QString>

namespace orvanel {

// Deletes the report "reports/<id>" in an order that a later attempt can finish: it first marks
// "report.json" as "deleting", then removes the attachments, the folders, the metadata and the
// report folder. wasCurrent is handed back as the result's clearCurrent.
ReportJobResult removeReport(const QString &root, const QString &id, bool wasCurrent, std::stop_token stop);

} // namespace orvanel
