/*
 * Builds the step scenarios for the update settings, GPU selection and backend checks, and
 * implements the update presentation check as a TimedCheck. The builders fill StepScenario rows
 * and hold the window and back-end objects through QPointer, so that their hooks see null rather
 * than a dangling pointer. UpdatePresentationCheck calls the window's step function itself. After
 * it advances steps 6 and 8, it sends a mouse move over the title update button and waits some
 * ticks for the hover hint to show below the title bar.
 */
#include "updatescenarios.h"

#include "interfaceautomation.h"
#include "selftestexit.h"

#include "commandline.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>

namespace orvanel::selftest {

StepScenario updateSettingsScenario(QObject *window, QObject *updatePreferences, SelfTestExit &exit)
{
    StepScenario scenario;
    scenario.option = QStringLiteral("--update-settings-smoke-test");
    scenario.stepFunction = "updateSettingsSmokeStep";
    scenario.kind = ResultKind::Boolean;
    scenario.intervalMs = 250;
    scenario.lastStep = 3;
    scenario.failureCode = 7;
    scenario.passCodeOnWarnings = 7;
    scenario.passMessage = QStringLiteral("Update settings PASS: backup visibility and removed channel controls");
    scenario.failureMessage = QStringLiteral("Update settings UI failed");
    // One capture, taken after step 3, at the option's value used unchanged as the path.
    scenario.captures = {{{3}, QStringLiteral("--update-settings-screenshot"), StepCapture::Naming::Path}};
    QPointer<QObject> target(window);
    QPointer<QObject> preferences(updatePreferences);
    // After steps 1 and 2, when the backup option is visible, the hook clicks useBackupSource; a
    // failed click ends the run with 7. The hook itself still returns true, and exit is captured
    // by reference, so it must outlive the scenario.
    scenario.afterAdvance = [target, preferences, &exit](int step) {
        if ((step == 1 || step == 2) && preferences && preferences->property("backupOptionVisible").toBool()
            && !clickNamedItem(target, QStringLiteral("useBackupSource"))) {
            exit.exit(7);
        }
        return true;
    };
    return scenario;
}

StepScenario gpuSelectionScenario(const QStringList &arguments, QObject *window, QObject *viperCore)
{
    StepScenario scenario;
    scenario.option = QStringLiteral("--gpu-selection-check");
    scenario.stepFunction = "gpuSelectionCheckStep";
    scenario.kind = ResultKind::TriState;
    // Any number other than 0, 1 or 2 fails the step rather than waiting.
    scenario.otherValue = OtherValue::Failure;
    scenario.intervalMs = 200;
    // At 200 ms per tick, 300 ticks is at least 60 seconds, since ticks held by FrameGate do not
    // count.
    scenario.tickLimit = 300;
    scenario.lastStep = 11;
    scenario.failureCode = 1;
    scenario.passCodeOnWarnings = 1;
    scenario.passMessage = QStringLiteral("GPU selection: three choices, save and reopen UI PASS");
    scenario.failureMessage = QStringLiteral("GPU selection UI failed");
    scenario.timeoutMessage = QStringLiteral("GPU selection UI timeout");
    const QString prefix = optionValue(arguments, u"--gpu-selection-capture");
    QPointer<QObject> target(window);
    QPointer<QObject> core(viperCore);
    scenario.beforeCall = [prefix, target, core](int step) {
        // Captures are taken before calling steps 3, 6 and 9, and skipped while the core reports
        // commandBusy. For example, prefix "out/gpu" and step 6 give "out/gpu-6.png".
        if (!prefix.isEmpty() && (step == 3 || step == 6 || step == 9) && !(core && core->property("commandBusy").toBool()))
            captureWindow(target, prefix + QLatin1Char('-') + QString::number(step) + QStringLiteral(".png"));
        return true;
    };
    return scenario;
}

StepScenario backendScenario(QObject *viperCore, SelfTestExit &exit)
{
    StepScenario scenario;
    scenario.option = QStringLiteral("--aot-backend-ui-check");
    scenario.stepFunction = "backendCheckStep";
    scenario.kind = ResultKind::TriState;
    scenario.otherValue = OtherValue::Failure;
    scenario.intervalMs = 200;
    scenario.lastStep = 13;
    scenario.failureCode = 1;
    scenario.passCodeOnWarnings = 1;
    scenario.passMessage =
        QStringLiteral("Backend core/game scopes, default availability, preference retention and reopen UI PASS");
    scenario.failureMessage = QStringLiteral("Backend UI failed");
    // Captures are taken after steps 3 and 8, named value, dash, step, ".png", for example
    // "shot-3.png".
    scenario.captures = {{{3, 8}, QStringLiteral("--backend-ui-capture"), StepCapture::Naming::PrefixDashStep}};
    QPointer<QObject> core(viperCore);
    // The error is read when a line is written, not when the scenario is built, and is empty once
    // the core is gone.
    const auto error = [core] { return core ? core->property("error").toString() : QString(); };
    scenario.failureDetails = [error](QDebug &line) { line << error(); };
    // The timeout line names the client's error too, so the row counts its own ticks.
    auto ticks = std::make_shared<int>(0);
    // The shared_ptr lets every copy of this std::function share one counter. With the
    // pre-increment, calls 1 to 400 go through, and the 401st logs the timeout with the core's
    // error and exits with 1; the hook still returns true.
    scenario.beforeCall = [ticks, error, &exit](int step) {
        if (++*ticks > 400) {
            qCritical().noquote() << "Backend UI timeout" << step << error();
            exit.exit(1);
        }
        return true;
    };
    return scenario;
}

UpdatePresentationCheck::UpdatePresentationCheck(DriverContext context, SelfTestExit &exit, QObject *parent)
    : TimedCheck(std::move(context), exit, kIntervalMs, parent)
{
}

// Names the step being checked and the reason, then ends with 1 and the timer stopped.
void UpdatePresentationCheck::fail(const char *reason)
{
    qCritical().noquote() << "Update presentation UI failed" << m_step << reason;
    finish(1);
}

void UpdatePresentationCheck::step()
{
    // Every tick counts here, including the ticks spent waiting for the hover hint.
    if (++m_ticks > kTickLimit) {
        fail("timeout");
        return;
    }
    if (m_hoverPending) {
        // Waits three ticks after the move before looking; a move sent on tick 20 is first checked
        // on tick 24.
        if (m_ticks - m_hoverTick <= 3)
            return;
        // The hint is a tool tip: a popup, whose item (the parent of its content) is what shows.
        QObject *found = findDescendant(window(), QStringLiteral("titleUpdateHint"));
        // A named object that is itself an item is used directly; otherwise the popup's
        // contentItem parent stands in for it.
        auto *hint = qobject_cast<QQuickItem *>(found);
        if (!hint && found) {
            if (auto *content = found->property("contentItem").value<QQuickItem *>())
                hint = content->parentItem();
        }
        // Falls back to the item search under the window's content item.
        if (!hint)
            hint = item(QStringLiteral("titleUpdateHint"));
        // The hint must be visible with its top at scene y 40 or lower on screen. Until 3 +
        // kHintTicks ticks have passed since the move, a miss just waits for another tick.
        if (!hint || !hint->isVisible() || hint->mapToScene(QPointF(0, 0)).y() < 40) {
            if (m_ticks - m_hoverTick > 3 + kHintTicks)
                fail("hover hint missing or above title bar");
            return;
        }
        const QString prefix = value(u"--update-presentation-capture");
        if (!prefix.isEmpty())
            captureWindow(window(), prefix + QLatin1Char('-') + QString::number(m_step - 1) + QStringLiteral(".png"));
        // Clearing the flag lets the next tick call the step function again.
        m_hoverPending = false;
        return;
    }
    QVariant result;
    const bool called = window()
                        && QMetaObject::invokeMethod(window(), "updatePresentationCheckStep", Qt::DirectConnection,
                                                     Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, m_step));
    // The step function may have ended the run itself; nothing more is done then.
    if (finished())
        return;
    // A failed call reads as an invalid variant, and so as a failure.
    const StepResult read = readStepResult(called ? result : QVariant(), ResultKind::TriState, OtherValue::Failure);
    if (read.outcome == StepOutcome::Wait)
        return;
    if (read.outcome == StepOutcome::Failure) {
        fail("state/notes/navigation");
        return;
    }
    // The advance of step 6 or 8 schedules the hover check; the step still increments below.
    if (m_step == 6 || m_step == 8) {
        auto *quickWindow = qobject_cast<QQuickWindow *>(window());
        QQuickItem *button = item(QStringLiteral("titleUpdateButton"));
        if (!quickWindow || !button || !button->isVisible()) {
            fail("update indicator hidden");
            return;
        }
        const QPointF scene = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        // A synthetic move at the button's centre, sent synchronously, so that the window's hover
        // handling sees the pointer over the button.
        QMouseEvent move(QEvent::MouseMove, scene, scene, quickWindow->mapToGlobal(scene), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier, QPointingDevice::primaryPointingDevice());
        QCoreApplication::sendEvent(quickWindow, &move);
        m_hoverPending = true;
        m_hoverTick = m_ticks;
    }
    // The post-increment compares the step that just advanced, so the pass comes on the advance of
    // kLastStep itself.
    if (m_step++ == kLastStep)
        pass(QStringLiteral("Update notes/status/installed-only priority/navigation/hover UI PASS"), 1);
}

} // namespace orvanel::selftest
