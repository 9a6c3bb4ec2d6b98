#pragma once

#include "bindingmodelscenario.h"


namespace orvanel::selftest {

// "--pointer-conflict-check": the "Overlapping mouse input" dialog of "konami-viper.wcombat",
// whose system-cursor aiming a mouse of its own can also drive. Keeping the bindings does not bring
// the dialog back for the same conflict; clearing the system pointers touches only the
// conflicting player; discard restores the conflict and save makes the clearing persist, as a new
// editing session shows. With "--pointer-conflict-floating" the dialog lives in the editor's
// floating window; "--pointer-conflict-capture" names an image of the dialog's window.
// 150 ms ticks, at most 300; failures end with 1, a pass with 0 (1 after QML warnings).
class PointerConflictCheck : public BindingModelScenario
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 150;
    static constexpr int kTickLimit = 300;
    static constexpr int kCode = 1;
    // Ticks the dialog must stay away after "Keep bindings" while the conflict remains.
    static constexpr int kSettleTicks = 24;

    PointerConflictCheck(DriverContext context, QObject *viperCore, QObject *gameLibraryModel,
                         InputBindingModel *inputBindingModel, SelfTestExit &exit, QObject *parent = nullptr);

private:
    bool run() override;
    bool dialogVisible() const;
    // Step 5 and 7: the live input focused, then "clear" once the dialog shows.
    bool clearConflict();
    // Step 6: the clearing resolved the conflict for player 1 only; then discard.
    bool checkCleared();

    QObject *m_viperCore;
    QObject *m_gameLibraryModel;
    int m_settleTicks = 0;
};

} // namespace orvanel::selftest
