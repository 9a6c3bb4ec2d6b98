/*
 * Builds the step-function rows for the navigation-state and first-use checks, and runs the daily
 * notice check as a timed check. The two builders only fill a StepScenario with the step
 * function's name, timing, result kind, exit codes and messages, for a step driver to run.
 * DailyNoticeCheck works on TimedCheck's ticks: each tick reads the window's "currentSection", and
 * once the hold is reached it checks the recorded notice date and, from the announcements, a click
 * to the library.
 */
#include "startscenarios.h"

#include "selftestexit.h"

#include "commandline.h"

#include <QDebug>

namespace orvanel::selftest {

StepScenario navigationStateScenario(std::function<void()> afterFirstStep)
{
    StepScenario scenario;
    scenario.option = QStringLiteral("--navigation-state-smoke-test");
    scenario.stepFunction = "navigationStateSmokeStep";
    scenario.kind = ResultKind::Boolean;
    scenario.intervalMs = 180;
    scenario.lastStep = 16;
    scenario.failureCode = 5;
    scenario.passCodeOnWarnings = 6;
    scenario.passMessage = QStringLiteral("Startup selection and close navigation passed");
    scenario.failureMessage = QStringLiteral("Navigation state regression failed at");
    // The hook runs after every advanced step but acts only after step 0, and it always returns
    // true, so it never fails the scenario; an empty `afterFirstStep` is skipped.
    scenario.afterAdvance = [afterFirstStep = std::move(afterFirstStep)](int step) {
        if (step == 0 && afterFirstStep)
            afterFirstStep();
        return true;
    };
    return scenario;
}

StepScenario firstUseScenario(const QStringList &arguments)
{
    StepScenario scenario;
    scenario.option = QStringLiteral("--first-use-check");
    scenario.stepFunction = "firstUseCheckStep";
    // True when "--cancel-first-play" is given; it goes to firstUseCheckStep as the second
    // argument on every call.
    scenario.secondArgument = hasOption(arguments, u"--cancel-first-play");
    scenario.kind = ResultKind::TriState;
    // Only 1 advances; any other value but 0 leaves the step as it is.
    scenario.otherValue = OtherValue::Wait;
    scenario.intervalMs = 200;
    scenario.tickLimit = 100;
    scenario.lastStep = 9;
    scenario.failureCode = 1;
    scenario.passCodeOnWarnings = 1;
    // Naming::Path uses the option's value unchanged as the file; when an option is absent, no
    // capture is taken for its step.
    scenario.captures = {{{1}, QStringLiteral("--installation-hint-screenshot"), StepCapture::Naming::Path},
                         {{6}, QStringLiteral("--first-use-screenshot"), StepCapture::Naming::Path}};
    scenario.passMessage = QStringLiteral("First-use PASS: navigation, once-only hints, launch gating and cancellation");
    scenario.failureMessage = QStringLiteral("First-use check failed");
    scenario.failureShowsResult = true;
    // A tick-limit timeout logs this same text with the step number; 100 ticks of 200 ms allow
    // about 20 s for steps 0 to 9.
    scenario.timeoutMessage = scenario.failureMessage;
    return scenario;
}

DailyNoticeCheck::DailyNoticeCheck(DriverContext context, QString expectedSection, bool dailyNoticeAtStartup,
                                   std::function<bool()> noticeStillDue, SelfTestExit &exit, QObject *parent)
    : TimedCheck(std::move(context), exit, kIntervalMs, parent)
    , m_expected(std::move(expectedSection))
    , m_dailyNoticeAtStartup(dailyNoticeAtStartup)
    , m_noticeStillDue(std::move(noticeStillDue))
{
}

QString DailyNoticeCheck::section() const
{
    // With no window the section reads as an empty QString.
    return window() ? window()->property("currentSection").toString() : QString();
}

void DailyNoticeCheck::step()
{
    // The section is compared on every tick, before the hold count, so leaving it at any point
    // during the hold ends the run with 1.
    if (section() != m_expected) {
        qCritical() << "Unexpected startup section" << section() << m_expected;
        finish(1);
        return;
    }
    // With kHoldTicks 50 and kIntervalMs 50, ticks 1 to 49 return here and the later checks run on
    // tick 50, about 2.5 s in.
    if (++m_ticks < kHoldTicks)
        return;
    // Only when the notice was due at startup and a callback was given: the callback still
    // answering true means the date was not recorded.
    if (m_dailyNoticeAtStartup && m_noticeStillDue && m_noticeStillDue()) {
        qCritical() << "Notice date not recorded after rendering";
        finish(1);
        return;
    }
    // Only from the announcements: the click must succeed and the section must read "library"
    // right after it.
    if (m_expected == QLatin1String("announcements")
        && (!click(QStringLiteral("navigation:library")) || section() != QLatin1String("library"))) {
        qCritical() << "Cannot leave daily notice manually";
        finish(1);
        return;
    }
    m_timer.stop();
    qInfo() << "Daily startup section held and navigation passed" << m_expected;
    // Stopping the timer first keeps further ticks from running; the code is 1 if QML warnings
    // were seen, otherwise 0.
    m_exit.exit(warningsSeen() ? 1 : 0);
}

} // namespace orvanel::selftest
