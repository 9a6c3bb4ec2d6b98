#pragma once

#include "bindingmodelscenario.h"

#include <QPointer>
#include <QVariantMap>

class QQuickItem;
class QQuickWindow;

namespace orvanel::selftest {

// "--aim-fullscreen-check": the device test of the aim dialog driven with real pointer events on
// its surface. The test must cover its screen exactly; a move lands on the content coordinates,
// a press on the player's trigger, a leave makes the aim off-screen and losing the focus makes it
// invalid until the focus is back. With "--aim-shot-history-check" four shots go across the
// surface: three are kept, the newest the most opaque, and each expires five seconds after it was
// fired. The bindings must be as they were afterwards. With "--aim-test-fallback" a core that aims
// without the test passes at once. 150 ms ticks, at most 300; failures end with 1, a pass with 0
// (1 after QML warnings).
class AimFullscreenCheck : public BindingModelScenario
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 150;
    static constexpr int kTickLimit = 300;
    static constexpr int kCode = 1;

    AimFullscreenCheck(DriverContext context, QObject *viperCore, QObject *gameLibraryModel,
                       InputBindingModel *inputBindingModel, SelfTestExit &exit, QObject *parent = nullptr);

private:
    enum class Pointer { Move, Press, Release };

    bool run() override;
    QVariantList failureDetails() const override;

    bool choosePlayer();
    bool enterTest();
    bool checkCoverage();
    bool closeTest();
    bool checkUnchanged();
    bool shotHistory();
    bool checkShots();
    bool waitForExpiry();

    // A pointer event at fractions of the test surface, sent to the test window at once; false
    // when the window or its surface is gone.
    bool pointer(double fx, double fy, Pointer kind) const;
    QQuickItem *surface() const;
    bool testFocused() const;
    // The player's trigger as the live input reads it.
    bool triggerPressed() const;
    QVariantMap position() const;
    bool goTo(int step);

    QObject *m_viperCore;
    QObject *m_gameLibraryModel;
    QString m_game;
    bool m_fallback;
    bool m_history;
    QPointer<QQuickWindow> m_testWindow;
    QVariantMap m_savedAim;
    int m_stationaryTicks = 0;
    int m_shots = 0;
    int m_pauseTicks = 0;
    bool m_sawPartialExpiry = false;
};

} // namespace orvanel::selftest
