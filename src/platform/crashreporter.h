#pragma once

#include <QString>

// The crash reporter: a separate handler process that writes a minidump when the program crashes.
// Windows builds load it as a library; other builds have none, and say so.
namespace orvanel::platform {

// Starts crash collection for this process under the given role, with its database in the given
// folder. False, with the reason in *reason, when crash reporting is not available.
bool startCrashReporter(const QString &role, const QString &databaseFolder, QString *reason);

// Tells the crash reporter which run a crash belongs to. Only an id of exactly 32 hexadecimal
// digits is passed on; anything else is passed as "".
void setCrashReporterSession(const QString &runId);

// The session the crash reporter was last told ("" before any).
QString crashReporterSession();

} // namespace orvanel::platform
