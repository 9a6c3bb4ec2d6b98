#pragma once

#include <QString>

namespace orvanel {

// Starts crash collection for this process (once; later calls after a success return true at
// once), with its database in "crashpad/<role>" below the diagnostics root. On failure the reason
// is logged and the run goes on without crash reports.
bool startCrashReporting(const QString &role, const QString &diagnosticsRoot);

// Whether crash collection runs in this process.
bool crashReportingActive();

// Tells the crash reporter the run's id (32 lower-case hexadecimal digits), so a crash can be
// matched with the run's journal. Does nothing while crash collection does not run.
void setCrashReportSession(const QString &runId);

} // namespace orvanel
