#pragma once

#include "crosshairactions.h"

#include <QPointer>

class QQuickWindow;

namespace orvanel {
class InputBindingModel;
}

namespace orvanel::selftest {

// A scenario that works through the application's input binding model: one step per tick up to
// a tick limit ("timeout" after it), and every failure line names the model's game.
class BindingModelScenario : public CrosshairScenario
{
    Q_OBJECT

protected:
    BindingModelScenario(DriverContext context, StepReporter reporter, int intervalMs, int tickLimit,
                         InputBindingModel *inputBindingModel, SelfTestExit &exit, QObject *parent);

    void step() final;
    // The current step; true when it is done and the next one follows.
    virtual bool run() = 0;
    QVariantList failureDetails() const override;

    // Whether the model shows `group`'s aim as configured (the group is selected for it).
    bool configured(const QString &group);
    // Shows the game's input page once the Viper core is idle and the library lists the game;
    // false while it waits.
    bool showGamePage(QObject *viperCore, QObject *gameLibraryModel, const QString &game);
    // A click that waits while its control is not shown; a failed click fails the step.
    bool clicked(const QString &name, const QString &failure);

    // Whether a value read from the model is a finite number within the tolerance of the expected.
    static bool within(const QVariant &value, double expected, double tolerance);
    // The last visible window of the application with that object name (the aim test window),
    // or null.
    static QQuickWindow *shownWindow(const QString &name);

    QPointer<InputBindingModel> m_model;

private:
    int m_tickLimit;
    int m_count = 0;
};

} // namespace orvanel::selftest
