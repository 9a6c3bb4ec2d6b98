#pragma once

#include "crosshairactions.h"

#include <QPointer>

namespace orvanel {
class InputBindingModel;
}

namespace orvanel::selftest {

// "--player-clear-check": clearing player 1's bindings of "konami-viper.wcombat" from the binding
// page. The confirmation can be cancelled, confirmed, discarded and saved; it touches player 1
// only (player 2's trigger key stays), what was saved is read back by a new editing session, and
// the modal dialog lives in the editor's window, also when the editor floats
// ("--player-clear-floating"). Image of the dialog's window: "--player-clear-capture".
// 150 ms ticks, at most 300; failures end with 1, a pass with 0 (1 after QML warnings).
class PlayerClearCheck : public CrosshairScenario
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 150;
    static constexpr int kTickLimit = 300;
    static constexpr int kCode = 1;

    PlayerClearCheck(DriverContext context, QObject *viperCore, QObject *gameLibraryModel,
                     InputBindingModel *inputBindingModel, SelfTestExit &exit, QObject *parent = nullptr);

protected:
    void step() override;

private:
    bool run();
    bool failStep(const QString &text);
    // Whether the model shows `group`'s aim as configured.
    bool configured(const QString &group);
    // Selects player 2's trigger; its key, or nothing when the action is not there.
    QString playerTwoTrigger();
    // A click that waits while its control is not shown; a failed click fails the step.
    bool clicked(const QString &name, const QString &failure);

    QObject *m_viperCore;
    QObject *m_gameLibraryModel;
    QPointer<InputBindingModel> m_model;
    QString m_playerTwoKey;
    int m_count = 0;
};

} // namespace orvanel::selftest
