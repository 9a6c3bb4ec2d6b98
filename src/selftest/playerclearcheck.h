#pragma once

#include "bindingmodelscenario.h"


namespace orvanel::selftest {

// "--player-clear-check": clearing player 1's bindings of "konami-viper.wcombat" from the binding
// page. The confirmation can be cancelled, confirmed, discarded and saved; it touches player 1
// only (player 2's trigger key stays), what was saved is read back by a new editing session, and
// the modal dialog lives in the editor's window, also when the editor floats
// ("--player-clear-floating"). Image of the dialog's window: "--player-clear-capture".
// 150 ms ticks, at most 300; failures end with 1, a pass with 0 (1 after QML warnings).
class PlayerClearCheck : public BindingModelScenario
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 150;
    static constexpr int kTickLimit = 300;
    static constexpr int kCode = 1;

    PlayerClearCheck(DriverContext context, QObject *viperCore, QObject *gameLibraryModel,
                     InputBindingModel *inputBindingModel, SelfTestExit &exit, QObject *parent = nullptr);

private:
    bool run() override;
    // Selects player 2's trigger; its key, or nothing when the action is not there.
    QString playerTwoTrigger();

    QObject *m_viperCore;
    QObject *m_gameLibraryModel;
    QString m_playerTwoKey;
};

} // namespace orvanel::selftest
