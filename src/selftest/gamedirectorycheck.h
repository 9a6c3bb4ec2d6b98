#pragma once

#include "packagelinks.h"
#include "timedcheck.h"

namespace orvanel::selftest {

// "--game-directory-ui-check", every 300 ms with a 15 s watchdog: the first install prompts for
// the game folder and a cancel changes nothing; the settings list Storage above the updates;
// the folder chosen there is saved and shown again. Failures log "Game directory UI:" and the
// reason and end the run with 8.
class GameDirectoryCheck : public TimedCheck
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 300;
    static constexpr int kWatchdogMs = 15000;
    static constexpr int kCode = 8;

    GameDirectoryCheck(DriverContext context, PackageLinks links, SelfTestExit &exit, QObject *parent = nullptr);

    int state() const { return m_state; }

protected:
    void step() override;

private:
    void fail(const char *reason);
    QObject *folderDialog() const;

    PackageLinks m_links;
    QString m_package;
    QString m_target;
    int m_state = 0;
};

} // namespace orvanel::selftest
