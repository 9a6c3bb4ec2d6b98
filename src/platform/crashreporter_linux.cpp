#include "crashreporter.h"

#include "hostplatform.h"

namespace orvanel::platform {

QString crashReporterHandlerFileName()
{
    return QStringLiteral("crashpad_handler") + executableSuffix();
}

QString crashReporterLibraryFileName()
{
    return QStringLiteral("liborvanel_crashpad.so");
}

std::unique_ptr<CrashReporterLibrary> createCrashReporterLibrary(QString *unavailableReason)
{
    // The crash reporter is built for Windows only; dumps written elsewhere are still read.
    if (unavailableReason)
        *unavailableReason = QStringLiteral("Crash reporting is unavailable on this build");
    return nullptr;
}

} // namespace orvanel::platform
