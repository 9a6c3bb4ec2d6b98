#pragma once

#include "packagelinks.h"
#include "timedcheck.h"

namespace orvanel::selftest {

// "--install-dialog-check", every 300 ms with a 30 s watchdog: a local core package through the
// install dialog (official signature, or unofficial with consent after a cancel that installs
// nothing), then optionally a folder of two game packages as a batch. Every failure logs
// "Install dialog:" and its reason and ends the run with 8.
class InstallDialogCheck : public TimedCheck
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 300;
    static constexpr int kWatchdogMs = 30000;
    static constexpr int kCode = 8;

    InstallDialogCheck(DriverContext context, PackageLinks links, SelfTestExit &exit, QObject *parent = nullptr);

    int state() const { return m_state; }

protected:
    void step() override;

private:
    void fail(const char *reason);
    bool busy(bool withFeed) const;
    QObject *dialog() const;
    void checkProvenance();
    void checkInstalled();
    void checkBatch();

    PackageLinks m_links;
    QString m_core;
    QString m_folder;
    bool m_official;
    bool m_addon;
    int m_state = 0;
};

} // namespace orvanel::selftest
