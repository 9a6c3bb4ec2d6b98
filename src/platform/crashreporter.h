#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// The client library of the out-of-process crash reporter: loaded into the program at run time, it
// starts a separate handler process that writes a minidump when the program crashes. Windows
// builds load "orvanel_crashpad.dll"; this build has no such library and says so.
namespace orvanel::platform {

class CrashReporterLibrary
{
public:
    virtual ~CrashReporterLibrary() = default;

    // Loads the library file unchanged by the system's loader; false with the system's error code.
    virtual bool load(const QString &path, quint32 *errorCode) = 0;
    // Looks up both entry points of the loaded library; false when either is missing.
    virtual bool resolve() = 0;
    // Unloads the library and forgets its entry points.
    virtual void unload() = 0;
    // Starts the handler with its crash database; paths are absolute and native, role and version
    // UTF-8. Not 0 when crash reporting runs.
    virtual int start(const QString &handlerPath, const QString &databasePath, const QByteArray &role,
                      const QByteArray &version) = 0;
    // Tags later dumps with this session id (8-bit text; empty clears it).
    virtual void setSession(const QByteArray &sessionId) = 0;
};

// The file names the crash reporter's parts have on this platform, in the program's folder.
QString crashReporterHandlerFileName();
QString crashReporterLibraryFileName();

// The platform's crash-reporter library, not loaded yet; null with the reason in *unavailableReason
// when this build has none.
std::unique_ptr<CrashReporterLibrary> createCrashReporterLibrary(QString *unavailableReason);

} // namespace orvanel::platform
