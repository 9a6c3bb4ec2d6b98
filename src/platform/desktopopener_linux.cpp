#include "desktopopener.h"

#include "nativeprocess.h"

#include <QLoggingCategory>
#include <QProcess>
#include <QUrl>

#include <exception>

namespace orvanel::platform {
namespace {

Q_LOGGING_CATEGORY(lcOpener, "orvanel.platform")

} // namespace

bool openWithDesktop(const QUrl &url, const QString &opener)
{
    if (opener.isEmpty() || !url.isValid())
        return false;
    QProcess process;
    try {
        setNativeProgram(process, opener);
    } catch (const std::exception &e) {
        qCWarning(lcOpener) << "Cannot use the desktop opener" << opener << ":" << e.what();
        return false;
    }
    process.setArguments({url.toString(QUrl::FullyEncoded)});
    // The opener outlives this call; it must not wait for input from our terminal.
    process.setStandardInputFile(QProcess::nullDevice());
    return process.startDetached();
}

} // namespace orvanel::platform
