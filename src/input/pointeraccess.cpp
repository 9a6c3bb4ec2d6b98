#include "pointeraccess.h"

namespace orvanel {

namespace {

// The exit code of the system's authorization tools when the user dismisses the dialog.
constexpr int kCancelledExitCode = 126;

} // namespace

PointerAccess::PointerAccess(QObject *parent)
    : QObject(parent)
{
    connect(&m_authorizer, &QProcess::finished, this, &PointerAccess::onFinished);
    connect(&m_authorizer, &QProcess::errorOccurred, this, &PointerAccess::onError);
}

void PointerAccess::refresh()
{
    if (busy())
        return;
    // No device is ever blocked here; an earlier list only empties.
    if (!m_blocked.isEmpty()) {
        m_blocked.clear();
        emit changed();
    }
}

void PointerAccess::authorize(const QString &id)
{
    Q_UNUSED(id)
    // Nothing to authorize on this platform; the state is read so a running process is never
    // disturbed by a second request.
    if (busy())
        return;
}

#if defined(ORVANEL_TEST_BUILD) && ORVANEL_TEST_BUILD
void PointerAccess::startAuthorizerForTesting(const QString &program, const QStringList &arguments)
{
    m_authorizer.start(program, arguments);
    emit changed(); // busy now reads true
}
#endif

void PointerAccess::onFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    if (exitCode == 0 && exitStatus == QProcess::NormalExit)
        m_status = tr("Device access allowed until it is unplugged.");
    else if (exitCode == kCancelledExitCode)
        m_status = tr("Device authorization was cancelled.");
    else
        m_status = tr("Could not authorize this device. Check the system authorization dialog.");
    refresh();
    emit changed();
}

void PointerAccess::onError()
{
    m_status = tr("Could not open system authorization.");
    emit changed();
}

} // namespace orvanel
