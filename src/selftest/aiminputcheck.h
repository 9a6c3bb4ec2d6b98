#pragma once

#include "bindingmodelscenario.h"

namespace orvanel::selftest {

// "--aim-input-smoke-test": player 1 of "konami-viper.wcombat" aiming with the game window's
// pointer, configured through the model and saved; pointer positions sent through the live
// input's preview transport come back mapped, the aim is suppressed while the editor has no focus,
// and a new editing session reads the saved aim. With "--aim-expect-fallback" a core without
// aiming passes at once. 100 ms ticks, at most 300; failures end with 1, a pass with 0 (1 after QML
// warnings).
class AimInputCheck : public BindingModelScenario
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 100;
    static constexpr int kTickLimit = 300;
    static constexpr int kCode = 1;

    AimInputCheck(DriverContext context, QObject *viperCore, QObject *gameLibraryModel,
                  InputBindingModel *inputBindingModel, SelfTestExit &exit, QObject *parent = nullptr);

    // The window-mouse aim the test saves: absolute, the pointer's axes 0 and 1 on the first
    // screen, an identity calibration.
    static QVariantMap windowMouseAim();

private:
    bool run() override;
    bool choosePlayer();
    bool previewPointer(double x, double y);
    // Whether the aim is valid at (x, y), within 0.01; a negative y is not compared.
    bool aimAt(double x, double y) const;

    QObject *m_viperCore;
    QObject *m_gameLibraryModel;
    bool m_expectFallback;
};

} // namespace orvanel::selftest
