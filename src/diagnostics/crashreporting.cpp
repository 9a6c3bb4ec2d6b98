#include "crashreporting.h"

#include "crashreportingbridge.h"

namespace orvanel {
namespace {

// The process has one crash reporter; start-up uses it from the GUI thread only.
CrashReportingBridge &processBridge()
{
    static CrashReportingBridge bridge;
    return bridge;
}

} // namespace

bool startCrashReporting(const QString &role, const QString &diagnosticsRoot)
{
    return processBridge().start(role, diagnosticsRoot);
}

bool crashReportingActive()
{
    return processBridge().active();
}

void setCrashReportSession(const QString &runId)
{
    processBridge().setSession(runId);
}

} // namespace orvanel
