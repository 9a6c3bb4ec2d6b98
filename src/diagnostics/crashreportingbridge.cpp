/*
 * Starting runs a fixed sequence: check the role and root, get the library object from the
 * factory, find the handler, create the database directory, load and resolve the library, then
 * start the client. Any failing step logs and returns false, and only full success sets m_active.
 * Environment variables can name another handler or library; otherwise both are looked for in the
 * program's directory. A failed start may be tried again later, reusing a library object already
 * made. setSession forwards a checked run id only while crash collection is active.
 */
#include "crashreportingbridge.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <algorithm>
#include <exception>

namespace orvanel {
namespace {

Q_LOGGING_CATEGORY(lcCrashReporting, "orvanel.diagnostics")

constexpr qsizetype kSessionIdLength = 32;

QString environmentValue(const char *name)
{
    return QProcessEnvironment::systemEnvironment().value(QLatin1String(name));
}

QString besideProgram(const QString &fileName)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(fileName);
}

bool isLowerHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
}

} // namespace

CrashReportingBridge::CrashReportingBridge(LibraryFactory factory)
    : m_factory(std::move(factory))
{
}

// A started library stays loaded for the rest of the process: the handler's client lives in it.
CrashReportingBridge::~CrashReportingBridge()
{
    // release gives up ownership without deleting the object, so the library is never unloaded by
    // this destructor.
    if (m_active)
        (void)m_library.release();
}

bool CrashReportingBridge::start(const QString &role, const QString &diagnosticsRoot)
{
    if (m_active)
        return true;
    // Exceptions from any step are caught here so start never throws; both kinds log the same
    // message.
    try {
        return startLibrary(role, diagnosticsRoot);
    } catch (const std::exception &) {
        qWarning("Crashpad disabled: collector initialization failed");
    } catch (...) {
        qWarning("Crashpad disabled: collector initialization failed");
    }
    return false;
}

bool CrashReportingBridge::startLibrary(const QString &role, const QString &diagnosticsRoot)
{
    // \A and \z anchor the whole string, so a trailing newline cannot pass as it could with $; the
    // role also becomes a directory name below.
    static const QRegularExpression rolePattern(QStringLiteral("\\A[a-z0-9-]{1,32}\\z"));
    if (!rolePattern.match(role).hasMatch() || diagnosticsRoot.isEmpty()) {
        qWarning("Crashpad disabled: invalid diagnostic role/root");
        return false;
    }

    // The object is kept after a failed attempt, so a retry calls the factory only when it gave
    // nothing before.
    if (!m_library) {
        QString reason;
        m_library = m_factory ? m_factory(&reason) : nullptr;
        if (!m_library) {
            // Said once per process: the answer does not change while the program runs.
            if (!m_unavailableReported)
                qCInfo(lcCrashReporting).noquote() << reason;
            m_unavailableReported = true;
            return false;
        }
    }

    QString handler = environmentValue("ORVANEL_CRASHPAD_HANDLER");
    if (handler.isEmpty())
        handler = besideProgram(platform::crashReporterHandlerFileName());
    // isFile is false both for a missing path and for a directory.
    if (!QFileInfo(handler).isFile()) {
        qWarning("Crashpad disabled: handler missing");
        return false;
    }

    const QString database = QDir(diagnosticsRoot).filePath(QStringLiteral("crashpad/") + role);
    if (!QDir().mkpath(database)) {
        qWarning("Crashpad disabled: database directory unavailable");
        return false;
    }

    QString libraryPath = environmentValue("ORVANEL_CRASHPAD_DLL");
    if (libraryPath.isEmpty())
        libraryPath = besideProgram(platform::crashReporterLibraryFileName());
    quint32 errorCode = 0;
    // load reports its failure code through errorCode, which the warning prints.
    if (!m_library->load(libraryPath, &errorCode)) {
        qWarning("Crashpad disabled: bridge load failed (%lu)", static_cast<unsigned long>(errorCode));
        return false;
    }
    if (!m_library->resolve()) {
        qWarning("Crashpad disabled: bridge ABI unavailable");
        m_library->unload();
        return false;
    }

    const int started = m_library->start(QDir::toNativeSeparators(QFileInfo(handler).absoluteFilePath()),
                                         QDir::toNativeSeparators(QFileInfo(database).absoluteFilePath()),
                                         role.toUtf8(), QCoreApplication::applicationVersion().toUtf8());
    // Zero means failure; any other value counts as a start.
    if (started == 0) {
        // The library stays loaded: its start function may have left a half-started client.
        qWarning("Crashpad disabled: bridge client start failed");
        return false;
    }
    m_active = true;
    return true;
}

void CrashReportingBridge::setSession(const QString &sessionId)
{
    if (!m_active)
        return;
    // Length is checked before the characters: a wrong length clears the session, while the right
    // length with a bad character leaves the previous session in place.
    if (sessionId.size() != kSessionIdLength) {
        m_library->setSession(QByteArray());
        return;
    }
    if (!std::all_of(sessionId.cbegin(), sessionId.cend(), isLowerHex))
        return;
    // toLatin1 loses nothing here, because every character is already an ASCII hexadecimal digit.
    m_library->setSession(sessionId.toLatin1());
}

} // namespace orvanel
