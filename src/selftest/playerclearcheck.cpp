#include "playerclearcheck.h"

#include "interfaceactions.h"

#include "inputbindingmodel.h"

#include <QDebug>
#include <QQuickItem>
#include <QQuickWindow>

namespace orvanel::selftest {
namespace {

const QString kGame = QStringLiteral("konami-viper.wcombat");
const QString kDialog = QStringLiteral("clearPlayerBindingsDialog");
const QString kClear = QStringLiteral("clearPlayerBindings");
const QString kEditorWindow = QStringLiteral("inputEditorOverlayWindow");

} // namespace

PlayerClearCheck::PlayerClearCheck(DriverContext context, QObject *viperCore, QObject *gameLibraryModel,
                                   InputBindingModel *inputBindingModel, SelfTestExit &exit, QObject *parent)
    : CrosshairScenario(std::move(context), {StepReporter::PlayerClear, false}, exit, parent)
    , m_viperCore(viperCore)
    , m_gameLibraryModel(gameLibraryModel)
    , m_model(inputBindingModel)
{
    timer()->setInterval(kIntervalMs);
}

void PlayerClearCheck::step()
{
    if (++m_count > kTickLimit) {
        failStep(QStringLiteral("timeout"));
        return;
    }
    if (!m_model) {
        failStep(QStringLiteral("no input binding model"));
        return;
    }
    if (run())
        advance();
}

bool PlayerClearCheck::failStep(const QString &text)
{
    StepFailure failure{m_step, 0, text, {m_model ? m_model->gameId() : QString()}};
    reportStepFailure(StepReporter::PlayerClear, failure, timer(), m_exit);
    return false;
}

bool PlayerClearCheck::configured(const QString &group)
{
    m_model->setGroup(group);
    return m_model->aimConfiguration().value(QStringLiteral("configured")).toBool();
}

QString PlayerClearCheck::playerTwoTrigger()
{
    m_model->setGroup(QStringLiteral("p2"));
    m_model->select(QStringLiteral("p2-trigger"));
    return m_model->selectedKey();
}

bool PlayerClearCheck::clicked(const QString &name, const QString &failure)
{
    const Opened result = open(name);
    return result == Opened::Done || (result == Opened::Failed && failStep(failure));
}

bool PlayerClearCheck::run()
{
    InputBindingModel &model = *m_model;
    const bool floating = present(u"--player-clear-floating");
    // Steps 0 and 10 start an editing session; every other step waits for the model first.
    if (m_step != 0 && m_step != 10 && !actions::modelReady(model))
        return false;

    switch (m_step) {
    case 0:
        if (propertyFlag(m_viperCore, "busy") || !gameListed(m_gameLibraryModel, kGame))
            return false;
        showPage(QStringLiteral("input:") + kGame);
        return true;
    case 1: {
        if (floating) {
            QObject *page = namedObject(QStringLiteral("inputBindingPage"));
            if (!page)
                return false;
            if (!propertyFlag(page, "floating")) {
                actions::invoke(page, "setFloating", {true});
                return false;
            }
        }
        m_playerTwoKey = playerTwoTrigger();
        model.setGroup(QStringLiteral("p1"));
        return clicked(kClear, QStringLiteral("clear entry"));
    }
    case 2: {
        QObject *dialog = namedObject(kDialog);
        auto *content = dialog ? qvariant_cast<QQuickItem *>(dialog->property("contentItem")) : nullptr;
        if (!dialog || !content || !content->isVisible() || !propertyFlag(dialog, "visible"))
            return failStep(QStringLiteral("clear dialog missing"));
        QQuickWindow *holder = content->window();
        if (floating && (!holder || holder->objectName() != kEditorWindow))
            return failStep(QStringLiteral("wrong modal window"));
        const QString image = value(u"--player-clear-capture");
        if (!image.isEmpty())
            actions::capture(holder, image);
        if (!click(QStringLiteral("cancelClearPlayerBindings")))
            return failStep(QStringLiteral("cancel mutated bindings"));
        if (model.dirty() || !model.playerHasBindings())
            return failStep(QStringLiteral("cancel mutated bindings"));
        return true;
    }
    case 3:
    case 7:
        return clicked(kClear, QStringLiteral("clear reopen"));
    case 4:
    case 8:
        return clicked(QStringLiteral("confirmClearPlayerBindings"), QStringLiteral("confirm clear"));
    case 5: {
        if (!model.dirty() || model.playerHasBindings() || configured(QStringLiteral("p1")))
            return failStep(QStringLiteral("player not empty"));
        const QString key = playerTwoTrigger();
        if (!model.playerHasBindings() || key != m_playerTwoKey)
            return failStep(QStringLiteral("other player changed"));
        model.setGroup(QStringLiteral("p1"));
        return click(QStringLiteral("overlayDiscardBindings")) || failStep(QStringLiteral("discard"));
    }
    case 6:
        if (model.dirty() || !model.playerHasBindings())
            return failStep(QStringLiteral("discard did not restore player"));
        return true;
    case 9:
        if (model.playerHasBindings())
            return failStep(QStringLiteral("second clear failed"));
        if (model.dirty()) {
            if (!click(QStringLiteral("overlaySaveBindings")))
                failStep(QStringLiteral("save"));
            return false;
        }
        model.closeEditor();
        return true;
    case 10:
        if (!actions::editingSessionClosed(model))
            return false;
        model.openPreview(kGame);
        return true;
    case 11:
        model.setGroup(QStringLiteral("p1"));
        if (model.playerHasBindings() || configured(QStringLiteral("p1")))
            return failStep(QStringLiteral("clear did not persist"));
        if (playerTwoTrigger() != m_playerTwoKey)
            return failStep(QStringLiteral("saved other player changed"));
        pass(QStringLiteral("Player-only clear cancel/confirm/discard/save/reopen and modal ownership PASS"), kCode);
        return false;
    default:
        return false;
    }
}

} // namespace orvanel::selftest
