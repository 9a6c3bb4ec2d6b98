#pragma once

#include "crosshairactions.h"

#include <QPointer>

namespace orvanel {
class InputBindingModel;
}

namespace orvanel::selftest {

// "--crosshair-ui-smoke-test": the per-game crosshair dialog of a light-gun game opened from the
// binding editor's aim dialog (docked, or with "--crosshair-floating" in the editor's own window),
// a legacy ring-dot draft shown as the base ring, the centre dot toggled, saved and reopened. With
// the default game it goes on through the player aim workflow: row selection by pointer, append
// by double click, player 2 bound to the desktop cursor through pointer previews, cancel, apply,
// source restoration, save and reopen. 200 ms ticks, at most 200; failures end with 1, a pass
// with 0 (1 after QML warnings). "--crosshair-game", "--crosshair-window-size" (WIDTHxHEIGHT),
// image: "--crosshair-screenshot".
class CrosshairSmokeCheck : public CrosshairScenario
{
    Q_OBJECT

public:
    static constexpr int kCode = 1;
    static constexpr int kTickLimit = 200;
    static constexpr int kPreviewTickLimit = 60;
    static constexpr int kRedockStep = 70;

    CrosshairSmokeCheck(DriverContext context, QObject *viperCore, QObject *gameLibraryModel,
                        InputBindingModel *inputBindingModel, SelfTestExit &exit, QObject *parent = nullptr);

protected:
    void step() override;

private:
    // The dialog steps (0 to 7, 70 and 71) and the aim workflow of the default game (8 to 24).
    bool runDialog(QObject *dialog);
    bool runWorkflow();
    bool detectAxes(QObject *aimDialog);
    // The target of the workflow: the second row that is no player's aim axis, or empty.
    QString targetRow() const;
    void previewPointer(double x, double y) const;
    QObject *inputBindingPage() const;

    QString m_game;
    bool m_floating = false;
    bool m_gameGiven = false;
    int m_phase = 0;
    QVariantMap m_playerOneAim;
    QVariantMap m_appliedAim;
    QPointer<QObject> m_viperCore;
    QPointer<QObject> m_gameLibraryModel;
    QPointer<InputBindingModel> m_model;
};

} // namespace orvanel::selftest
