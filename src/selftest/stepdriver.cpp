/*
 * Runs one StepScenario: on each tick it calls the scenario's step function on the window with the
 * step number and reads the answer as a failure, a wait or an advance. An advance logs a record,
 * takes the captures due after that step, may hold until the scenario's actions are ready, then
 * runs afterAdvance and moves on; finishing lastStep ends the run with 0 or the warnings code.
 * Failures and the tick limit end it with failureCode, the watchdog with watchdogCode. The
 * scenario's optional hooks run at fixed points on this path, and after a hook the driver checks
 * whether the run has already ended.
 */
#include "stepdriver.h"

#include "interfaceactions.h"
#include "interfaceautomation.h"
#include "selftestexit.h"

#include "commandline.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

namespace orvanel::selftest {
namespace {

Q_LOGGING_CATEGORY(lcSelfTest, "orvanel.selftest")

} // namespace

StepDriver::StepDriver(StepScenario scenario, DriverContext context, SelfTestExit &exit, QObject *parent)
    : QObject(parent)
    , m_scenario(std::move(scenario))
    , m_context(std::move(context))
    , m_exit(exit)
    , m_frames(m_context.window)
{
    m_timer.setInterval(m_scenario.intervalMs);
    m_timer.setTimerType(m_scenario.timerType);
    // Ticks reach tick() through m_frames rather than through a direct timer connection.
    m_frames.drive(m_timer, [this] { tick(); });
    m_watchdog.setSingleShot(true);
    m_watchdog.setTimerType(Qt::CoarseTimer);
    connect(&m_watchdog, &QTimer::timeout, this, [this] { m_exit.exit(m_scenario.watchdogCode); });
    m_exit.track(&m_timer);
    m_exit.track(&m_watchdog);
}

void StepDriver::start()
{
    m_timer.start();
    // A watchdogMs of 0 or less means no watchdog.
    if (m_scenario.watchdogMs > 0)
        m_watchdog.start(m_scenario.watchdogMs);
}

QString StepDriver::capturePath(const StepCapture &capture, const QStringList &arguments, int step)
{
    // An absent or empty option gives an empty path, which saveCapture skips. For the value "shot"
    // and step 7, PrefixStep gives "shot7.png" and PrefixDashStep "shot-7.png".
    const QString value = optionValue(arguments, capture.option);
    if (value.isEmpty())
        return QString();
    switch (capture.naming) {
    case StepCapture::Naming::Path:
        return value;
    case StepCapture::Naming::PrefixStep:
        return value + QString::number(step) + QStringLiteral(".png");
    case StepCapture::Naming::PrefixDashStep:
        return value + QLatin1Char('-') + QString::number(step) + QStringLiteral(".png");
    }
    return QString();
}

void StepDriver::tick()
{
    // Once the run has ended by any route, the next tick stops the timer.
    if (m_exit.finished()) {
        m_timer.stop();
        return;
    }
    ++m_ticks;
    // Every tick counts, waits and holds included; with a tickLimit of 100 the 101st tick times
    // out, and 0 or less means no limit.
    if (m_scenario.tickLimit > 0 && m_ticks > m_scenario.tickLimit) {
        if (!m_scenario.timeoutMessage.isEmpty()) {
            QDebug line = qCritical();
            line.noquote() << m_scenario.timeoutMessage << m_step;
            // The details go on the same line, written with quoting turned back on.
            if (m_scenario.timeoutShowsDetails && m_scenario.failureDetails)
                m_scenario.failureDetails(line.quote());
        } else
            qCritical().noquote().nospace() << m_scenario.option << " timed out at step " << m_step << " after "
                                            << m_scenario.tickLimit << " ticks";
        m_timer.stop();
        m_exit.exit(m_scenario.failureCode);
        return;
    }

    if (m_actionsHeld) {
        // The hold ends when actionsReady answers true or after kHeldActionTicks held ticks,
        // whichever comes first; either way the advance then completes.
        if (!m_scenario.actionsReady(m_step) && ++m_heldTicks < StepScenario::kHeldActionTicks)
            return;
        m_actionsHeld = false;
        finishAdvance();
        return;
    }

    // Holds up to callHeldTicks ticks while callReady answers false; with callHeldTicks 0 or less
    // it never holds. The counter is reset once the call goes ahead.
    if (m_scenario.callReady && !m_scenario.callReady(m_step) && ++m_callHeldTicks < m_scenario.callHeldTicks)
        return;
    m_callHeldTicks = 0;

    if (m_scenario.beforeCall && !m_scenario.beforeCall(m_step)) {
        fail(QVariant(), true);
        return;
    }
    // The row may have ended the run itself, with a message of its own.
    if (m_exit.finished())
        return;

    // The step number is shifted by stepOffset, and the second argument is appended only when set.
    QVariantList arguments{QVariant(m_step + m_scenario.stepOffset)};
    if (m_scenario.secondArgument)
        arguments << *m_scenario.secondArgument;
    const std::optional<QVariant> answer = actions::invoke(m_context.window, m_scenario.stepFunction.constData(), arguments);
    const bool called = answer.has_value();
    const QVariant result = answer.value_or(QVariant());
    // The step function may have ended the run itself (a quit, a close prompt answered).
    if (m_exit.finished())
        return;
    // A call that could not be made fails with called false, which picks the "could not be called"
    // line when there is no failureMessage.
    if (!called) {
        fail(result, false);
        return;
    }
    const StepResult read = readStepResult(result, m_scenario.kind, m_scenario.otherValue);
    switch (read.outcome) {
    case StepOutcome::Failure:
        fail(result, true);
        return;
    case StepOutcome::Advance:
        advance(read.record);
        return;
    case StepOutcome::Wait:
        if (m_scenario.onWait)
            m_scenario.onWait(m_step);
        return;
    }
}

void StepDriver::fail(const QVariant &result, bool called)
{
    {
        // The block scope ends `line` before afterFailure runs, and QDebug writes its message when
        // destroyed, so the failure line is logged first.
        QDebug line = m_scenario.failureAsWarning ? qWarning() : qCritical();
        if (!m_scenario.failureMessage.isEmpty()) {
            line.noquote() << m_scenario.failureMessage << m_step;
            if (m_scenario.failureShowsResult) {
                // A record shows as compact JSON; anything else as its text.
                const QVariant plain = plainStepResult(result);
                line << (plain.metaType() == QMetaType::fromType<QVariantMap>()
                             ? QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(plain.toMap())).toJson(QJsonDocument::Compact))
                             : plain.toString());
            }
            line.quote();
            if (m_scenario.failureDetails)
                m_scenario.failureDetails(line);
        } else if (!called) {
            line.noquote().nospace() << m_scenario.option << " failed at step " << m_step << ": "
                                     << m_scenario.stepFunction << " could not be called";
        } else {
            line.noquote().nospace() << m_scenario.option << " failed at step " << m_step << ": ";
            line.quote() << plainStepResult(result);
        }
    }
    if (m_scenario.afterFailure)
        m_scenario.afterFailure(m_step);
    m_timer.stop();
    m_exit.exit(m_scenario.failureCode);
}

void StepDriver::advance(const QVariantMap &record)
{
    // Only Record scenarios log the step's record, through recordLogger when one is set.
    if (m_scenario.kind == ResultKind::Record) {
        if (m_scenario.recordLogger)
            m_scenario.recordLogger(m_step, record);
        else
            qInfo().noquote() << m_scenario.option << "step" << m_step
                              << QJsonDocument(QJsonObject::fromVariantMap(record)).toJson(QJsonDocument::Compact);
    }
    // Before the step changes, so that an image shows the window as this step left it.
    for (const StepCapture &capture : std::as_const(m_scenario.captures)) {
        if (!capture.afterSteps.contains(m_step))
            continue;
        const QString path = capturePath(capture, m_context.arguments, m_step);
        // A positive delay defers the capture; deferCapture stops the step timer, so no further
        // step runs until the image is saved.
        if (!path.isEmpty() && capture.delayMs > 0)
            deferCapture(path, capture.delayMs);
        else
            saveCapture(path);
    }
    // A hold needs both afterAdvance and actionsReady, and only starts while actionsReady answers
    // false.
    if (m_scenario.afterAdvance && m_scenario.actionsReady && !m_scenario.actionsReady(m_step)) {
        m_actionsHeld = true;
        m_heldTicks = 0;
        return;
    }
    finishAdvance();
}

void StepDriver::saveCapture(const QString &path) const
{
    // A capture that cannot be taken does not fail the scenario.
    if (!path.isEmpty() && !captureWindow(m_context.window, path))
        qCInfo(lcSelfTest) << "Capture not saved:" << path;
}

void StepDriver::deferCapture(const QString &path, int delayMs)
{
    m_timer.stop();
    // If the run has ended before the shot fires, no capture is taken and the timer stays stopped.
    QTimer::singleShot(delayMs, this, [this, path] {
        if (m_exit.finished())
            return;
        saveCapture(path);
        m_timer.start();
    });
}

void StepDriver::finishAdvance()
{
    if (m_scenario.afterAdvance && !m_scenario.afterAdvance(m_step)) {
        fail(QVariant(), true);
        return;
    }
    if (m_exit.finished())
        return;
    // The step counter moves on before the check: with lastStep 16, finishing step 16 ends the
    // run, after 17 steps from 0.
    const int finished = m_step++;
    if (finished < m_scenario.lastStep)
        return;
    m_timer.stop();
    logPass();
    // The warnings code applies only when the callback exists and answers true.
    const bool warnings = m_context.qmlWarningsSeen && m_context.qmlWarningsSeen();
    m_exit.exit(warnings ? m_scenario.passCodeOnWarnings : 0);
}

void StepDriver::logPass() const
{
    if (!m_scenario.passMessage.isEmpty())
        qInfo().noquote() << m_scenario.passMessage;
    else
        qInfo().noquote() << m_scenario.option << "passed";
}

} // namespace orvanel::selftest
