/*
 * Steps the controller profile check on a timer: each device takes two ticks, phase 0 then phase
 * 1, and every tick hands the window's step function the phase and the device's record. Position
 * and phase both derive from m_ticks alone. A tick past the last device exits with 0, or with the
 * warnings code after QML warnings, and any step that fails or cannot be called exits with the
 * failure code.
 */
#include "controllerprofilesdriver.h"

#include "interfaceactions.h"
#include "selftestexit.h"

#include "commandline.h"

#include <QDebug>

namespace orvanel::selftest {

ControllerProfilesDriver::ControllerProfilesDriver(std::vector<protocol::InputDevice> devices, Describe describe,
                                                   DriverContext context, SelfTestExit &exit, QObject *parent)
    : QObject(parent)
    , m_devices(std::move(devices))
    , m_describe(std::move(describe))
    , m_context(std::move(context))
    , m_exit(exit)
{
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &ControllerProfilesDriver::tick);
    m_exit.track(&m_timer);
}

void ControllerProfilesDriver::start()
{
    m_timer.start();
}

void ControllerProfilesDriver::tick()
{
    // Once the run has finished elsewhere, the timer stops and no step runs.
    if (m_exit.finished()) {
        m_timer.stop();
        return;
    }
    // Tick 5 gives device 2 in phase 1; with 15 devices, tick 30 is past the end and ends the run.
    const std::size_t position = std::size_t(m_ticks / 2);
    const int phase = m_ticks % 2;
    // The counter rises before the call, so the failure line subtracts one to name the failed
    // tick.
    ++m_ticks;
    if (position >= m_devices.size()) {
        m_timer.stop();
        // A missing warnings callback counts as no warnings.
        const bool warnings = m_context.qmlWarningsSeen && m_context.qmlWarningsSeen();
        m_exit.exit(warnings ? kPassCodeOnWarnings : 0);
        return;
    }
    const QVariantMap record = m_describe(m_devices[position]);
    QVariant result;
    const bool called = m_context.window
        && QMetaObject::invokeMethod(m_context.window, "controllerProfileSmokeStep", Qt::DirectConnection,
                                     Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, QVariant(phase)),
                                     Q_ARG(QVariant, QVariant(record)));
    // The step may have ended the run while it executed; then nothing more is reported.
    if (m_exit.finished())
        return;
    if (called && readStepResult(result, ResultKind::Boolean).outcome == StepOutcome::Advance) {
        const QString capture = optionValue(m_context.arguments, u"--controller-profiles-capture");
        // Images are taken only after the checking phase: prefix "shots" and id "ps4" give
        // "shots-ps4.png".
        if (phase == 1 && !capture.isEmpty()) {
            actions::capture(m_context.window,
                             capture + QLatin1Char('-') + record.value(QStringLiteral("id")).toString() + QStringLiteral(".png"));
        }
        return;
    }
    qWarning().noquote() << "Controller profile UI failed" << record.value(QStringLiteral("id")).toString() << m_ticks - 1;
    m_timer.stop();
    m_exit.exit(kFailureCode);
}

} // namespace orvanel::selftest
