#pragma once

#include "timedcheck.h"

#include <QPointer>

namespace orvanel {
class SettingsModel;
}

namespace orvanel::selftest {

// "--statistics-ui-check", every 250 ms, ten steps on the frontend settings page: the panel and
// corner choices, the panel opacity, the metrics in the preview's caption, the off and window
// title modes with their disabled appearance controls, the compact style without opacity and a
// narrow window that must not clip the preview. Captures "--statistics-screenshot" (step 7) and
// "--statistics-compact-screenshot" (step 8). A failure logs "Statistics UI:" and the reason and
// ends the run with 9; so does the 15 s watchdog (nothing happens while the page lacks its
// preview). A pass with QML warnings ends with 9 too.
class StatisticsCheck : public TimedCheck
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 250;
    static constexpr int kWatchdogMs = 15000;
    static constexpr int kFailureCode = 9;

    StatisticsCheck(DriverContext context, SettingsModel *settings, SelfTestExit &exit, QObject *parent = nullptr);

    int currentStep() const { return m_step; }

protected:
    void step() override;

private:
    void fail(const char *reason);
    // Emits `clicked` of the named item directly, as a person's click ends.
    bool emitClicked(const QString &name) const;
    bool set(const char *key, const QVariant &value) const;
    QVariant statistic(const char *key) const;
    bool allEnabled(bool enabled) const;

    QPointer<SettingsModel> m_settings;
    int m_step = 0;
};

} // namespace orvanel::selftest
