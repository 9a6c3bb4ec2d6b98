#include "crashreporter.h"

#include <QMutex>
#include <QRegularExpression>

namespace orvanel::platform {
namespace {

QMutex sessionMutex;
QString session;

} // namespace

bool startCrashReporter(const QString &, const QString &, QString *reason)
{
    if (reason)
        *reason = QStringLiteral("Crash reporting is unavailable on this build");
    return false;
}

void setCrashReporterSession(const QString &runId)
{
    static const QRegularExpression runIdPattern(QStringLiteral("\\A[0-9A-Fa-f]{32}\\z"));
    const QMutexLocker lock(&sessionMutex);
    session = runIdPattern.match(runId).hasMatch() ? runId : QString();
}

QString crashReporterSession()
{
    const QMutexLocker lock(&sessionMutex);
    return session;
}

} // namespace orvanel::platform
