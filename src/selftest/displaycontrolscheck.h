#pragma once

#include "bindingmodelscenario.h"

#include <QWindow>


namespace orvanel::selftest {

// "--input-display-controls-check": restoring a game's default bindings from the binding page can
// be cancelled, confirmed, discarded and saved, and what was saved comes back in a new editing
// session. For a light-gun game the aim dialog's "Identify displays" then shows one badge per
// available display, full-screen on it and without taking the focus; the badges expire and the
// focus returns without an edit. The game is "--input-defaults-game" ("konami-viper.wcombat" when
// empty); an IGS PC game ("igspc.") stops after the restore checks. Images:
// "--input-state-capture" followed by "-dirty.png" and "-saved.png", "--identify-shot-prefix"
// followed by each badge's number and ".png". 150 ms ticks, at most 400; failures end with 1, a
// pass with 0 (1 after QML warnings).
class DisplayControlsCheck : public BindingModelScenario
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 150;
    static constexpr int kTickLimit = 400;
    static constexpr int kCode = 1;
    static constexpr int kBadgeTicks = 35;
    static constexpr int kFocusTicks = 45;

    // gameCore: the core of the game's system, which must be idle before the game's page opens.
    DisplayControlsCheck(DriverContext context, QObject *gameCore, QObject *gameLibraryModel,
                         InputBindingModel *inputBindingModel, SelfTestExit &exit, QObject *parent = nullptr);

private:
    bool run() override;
    bool igs() const;
    void selectTrigger();
    void capture(const QString &suffix) const;
    // Step 14: every available display shows its badge; false while one is not exposed yet.
    bool badgesShown();
    // Step 15: the badges gone and the focus back.
    bool badgesExpired();

    QObject *m_gameCore;
    QObject *m_gameLibraryModel;
    QString m_game;
    QString m_defaultKey;
    QString m_customKey;
    QPointer<QWindow> m_focusWindow;
    int m_settleTicks = 0;
};

} // namespace orvanel::selftest
