#pragma once

#include <QString>

namespace orvanel {

// Starts crash collection for this process, with its database in "crashpad" below the diagnostics
// root. On failure the reason is logged and the run goes on without crash reports.
bool startCrashReporting(const QString &role, const QString &diagnosticsRoot);

// Tells the crash reporter the run's id, so a crash can be matched with the run's journal.
void setCrashReportSession(const QString &runId);

} // namespace orvanel
