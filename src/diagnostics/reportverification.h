#pragma once

#include <QJsonObject>
#include <QString>

#include <stop_token>

namespace orvanel::reports {

// Checks a report folder against its "report.json" before it is exported or removed: every listed
// attachment present (or, with allowMissing, possibly gone), of its recorded size and digest, 96 MiB
// at most in all; nothing in the folder that the report does not list; no links. Throws on the
// first mismatch and changes nothing.
void verifyReportDirectory(const QString &folder, const QJsonObject &report, std::stop_token stop, bool allowMissing);

} // namespace orvanel::reports
