/*
 * Common base for the scenarios that drive the input binding model. The constructor sets the base
 * timer to the scenario's interval. Each step() counts a tick, enforces the tick limit and then
 * asks the subclass's run() whether to advance. The helpers wait by returning false, so a subclass
 * can poll the UI until a condition holds.
 */
#include "bindingmodelscenario.h"

#include "inputbindingmodel.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>

#include <cmath>

namespace orvanel::selftest {

BindingModelScenario::BindingModelScenario(DriverContext context, StepReporter reporter, int intervalMs,
                                           int tickLimit, InputBindingModel *inputBindingModel, SelfTestExit &exit,
                                           QObject *parent)
    : CrosshairScenario(std::move(context), {reporter, false}, exit, parent)
    , m_model(inputBindingModel)
    , m_tickLimit(tickLimit)
{
    timer()->setInterval(intervalMs);
}

void BindingModelScenario::step()
{
    // The tick is counted before the model check, so a limit of 300 fails on the 301st call.
    if (++m_count > m_tickLimit) {
        fail(QStringLiteral("timeout"));
        return;
    }
    if (!m_model) {
        fail(QStringLiteral("no input binding model"));
        return;
    }
    if (run())
        advance();
}

QVariantList BindingModelScenario::failureDetails() const
{
    // The game id, or an empty string without a model.
    return {m_model ? m_model->gameId() : QString()};
}

bool BindingModelScenario::configured(const QString &group)
{
    // Changes the model's group as a side effect.
    m_model->setGroup(group);
    return m_model->aimConfiguration().value(QStringLiteral("configured")).toBool();
}

bool BindingModelScenario::showGamePage(QObject *viperCore, QObject *gameLibraryModel, const QString &game)
{
    // Waits while the core is busy or the game is not yet listed.
    if (propertyFlag(viperCore, "busy") || !gameListed(gameLibraryModel, game))
        return false;
    showPage(QStringLiteral("input:") + game);
    return true;
}

bool BindingModelScenario::clicked(const QString &name, const QString &failure)
{
    const Opened result = open(name);
    // Done gives true, Failed gives fail()'s result with the message, and any other result gives
    // false, so the step is retried.
    return result == Opened::Done || (result == Opened::Failed && fail(failure));
}

bool BindingModelScenario::within(const QVariant &value, double expected, double tolerance)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    // A non-numeric or infinite value never matches; for example, 1.1605 against 1.16 with a
    // tolerance of 0.001 does.
    return ok && std::isfinite(number) && std::abs(number - expected) <= tolerance;
}

QQuickWindow *BindingModelScenario::shownWindow(const QString &name)
{
    QQuickWindow *found = nullptr;
    // The last visible Quick window with the name wins, and none gives null.
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        auto *quick = qobject_cast<QQuickWindow *>(window);
        if (quick && quick->objectName() == name && quick->isVisible())
            found = quick;
    }
    return found;
}

} // namespace orvanel::selftest
