#include "crashreporting.h"

#include "platform/crashreporter.h"

#include <QDir>
#include <QLoggingCategory>

namespace orvanel {
namespace {

Q_LOGGING_CATEGORY(lcCrashReporting, "orvanel.diagnostics")

} // namespace

bool startCrashReporting(const QString &role, const QString &diagnosticsRoot)
{
    QString reason;
    if (platform::startCrashReporter(role, QDir(diagnosticsRoot).filePath(QStringLiteral("crashpad")), &reason))
        return true;
    qCInfo(lcCrashReporting).noquote() << reason;
    return false;
}

void setCrashReportSession(const QString &runId)
{
    platform::setCrashReporterSession(runId);
}

} // namespace orvanel
