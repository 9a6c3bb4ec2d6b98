#pragma once

#include "platform/crashreporter.h"

#include <QString>

#include <functional>
#include <memory>

namespace orvanel {

// The program's side of the out-of-process crash reporter: finds, loads and starts the client
// library once, and tells it the current run's id so that every dump carries it. Once active it
// stays active for the rest of the process. Used on the GUI thread during start-up only.
class CrashReportingBridge
{
public:
    using LibraryFactory = std::function<std::unique_ptr<platform::CrashReporterLibrary>(QString *unavailableReason)>;

    explicit CrashReportingBridge(LibraryFactory factory = platform::createCrashReporterLibrary);
    ~CrashReportingBridge();

    CrashReportingBridge(const CrashReportingBridge &) = delete;
    CrashReportingBridge &operator=(const CrashReportingBridge &) = delete;

    // Starts crash collection for the role ("^[a-z0-9-]{1,32}$"), with its database in
    // "crashpad/<role>" below the diagnostics root. Never throws; every failure is logged and
    // returns false, and the run goes on without crash reports.
    bool start(const QString &role, const QString &diagnosticsRoot);
    bool active() const { return m_active; }
    // Hands the run id to the library: an id of another length clears the session, an id of 32
    // characters that are not all lower-case hexadecimal digits is ignored.
    void setSession(const QString &sessionId);

private:
    bool startLibrary(const QString &role, const QString &diagnosticsRoot);

    LibraryFactory m_factory;
    std::unique_ptr<platform::CrashReporterLibrary> m_library;
    bool m_active = false;
    bool m_unavailableReported = false;
};

} // namespace orvanel
