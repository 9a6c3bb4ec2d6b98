#pragma once

#include "reportjob.h"

#include <QString>
#include <QUrl>

namespace orvanel {

// Writes the report "reports/<id>" as one ZIP archive to a local file outside the diagnostics root:
// "report.json", "description.md" (the report's summary) and every attachment, in the report's
// order. The report folder is verified first; the destination appears (or is replaced) only when
// the whole archive was written, and is left as it was on any failure or cancellation.
ReportJobResult exportReport(const QString &root, const QString &id, const QUrl &destination, std::stop_token stop);

} // namespace orvanel
