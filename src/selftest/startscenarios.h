#pragma once

#include "stepscenario.h"
#include "timedcheck.h"

#include <QPointer>

#include <functional>

namespace orvanel::selftest {

// "--navigation-state-smoke-test": the step function's row; `afterFirstStep` runs once step 0
// has passed (the IGS catalogue arrives then).
StepScenario navigationStateScenario(std::function<void()> afterFirstStep);

// "--first-use-check": the step function's row, with "--cancel-first-play" as its second argument
// and the captures after steps 1 and 6.
StepScenario firstUseScenario(const QStringList &arguments);

// "--daily-notice-smoke-test", every 50 ms: the window's section stays the expected one for 50
// ticks, the notice date was recorded once the window rendered, and from the announcements a click
// on the library entry leaves the notice. Failures end the run with 1.
class DailyNoticeCheck : public TimedCheck
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 50;
    static constexpr int kHoldTicks = 50;

    // `noticeStillDue` answers whether the start-up navigation still reports the notice as due.
    DailyNoticeCheck(DriverContext context, QString expectedSection, bool dailyNoticeAtStartup,
                     std::function<bool()> noticeStillDue, SelfTestExit &exit, QObject *parent = nullptr);

protected:
    void step() override;

private:
    QString section() const;

    QString m_expected;
    bool m_dailyNoticeAtStartup;
    std::function<bool()> m_noticeStillDue;
};

} // namespace orvanel::selftest
