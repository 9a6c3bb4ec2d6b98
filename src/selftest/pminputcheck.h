#pragma once

#include "timedcheck.h"

#include <QPointer>

namespace orvanel {
class InputBindingModel;
}

namespace orvanel::selftest {

// "--pm-input-check", every 150 ms, at most 400 ticks, on "igspc.pm2-m103cn": the game's
// information and artwork in the library (with "--pm-managed-check" also packaged, with its
// artwork as a local file), its input page with the drum layout, the six zones of each player
// shown on the cabinet diagram (an image of each player's first zone to "--pm-input-capture"
// followed by "-p1.png" or "-p2.png"), the cabinet's coin, service and test keys, then a P2 key
// edited, discarded, saved, read back by a new preview and restored to its default. The input page
// is asked for once the IGS core is idle: one asked for while the core starts is not shown. A failure
// logs "PM input check", the step, the reason and the model's game, and ends the run with 1.
class PmInputCheck : public TimedCheck
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 150;
    static constexpr int kTickLimit = 400;
    static constexpr int kCode = 1;
    static constexpr uint kEditedUsage = 28;

    PmInputCheck(DriverContext context, QObject *igsCore, QObject *gameLibraryModel, InputBindingModel *inputBindingModel,
                 SelfTestExit &exit, QObject *parent = nullptr);

    int currentStep() const { return m_step; }

protected:
    void step() override;

private:
    void fail(const char *reason);
    bool modelReady() const;
    void checkGame();
    void nextZone();
    // The cabinet defaults and the P2 edit after the last zone; false after a failure.
    bool editPlayerTwo();

    QPointer<QObject> m_igsCore;
    QObject *m_gameLibraryModel;
    QPointer<InputBindingModel> m_model;
    int m_step = 0;
    int m_player = 0;
    int m_zone = 0;
    QString m_firstKey;
    QString m_editedKey;
};

} // namespace orvanel::selftest
