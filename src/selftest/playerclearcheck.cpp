/*
 * Walks a numbered stage list over m_step on the "konami-viper.wcombat" game's binding page,
 * through the binding model and named interface items. Stage 0 shows the game page. Later stages
 * cancel a player 1 clear, confirm it, check that player 2 kept its trigger key, discard, clear
 * again and save. The editor is then closed and the preview reopened to check that the clear
 * persisted. m_playerTwoKey holds player 2's trigger key read in stage 1 and is compared in stages
 * 5 and 11. With "--player-clear-floating" the binding page is made floating first, and the clear
 * dialog must sit in the editor window.
 */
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
    : BindingModelScenario(std::move(context), StepReporter::PlayerClear, kIntervalMs, kTickLimit,
                           inputBindingModel, exit, parent)
    , m_viperCore(viperCore)
    , m_gameLibraryModel(gameLibraryModel)
{
}

QString PlayerClearCheck::playerTwoTrigger()
{
    // The group is left at "p2"; callers select "p1" again where they continue with player 1.
    m_model->setGroup(QStringLiteral("p2"));
    m_model->select(QStringLiteral("p2-trigger"));
    return m_model->selectedKey();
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
        return showGamePage(m_viperCore, m_gameLibraryModel, kGame);
    case 1: {
        if (floating) {
            QObject *page = namedObject(QStringLiteral("inputBindingPage"));
            if (!page)
                return false;
            if (!propertyFlag(page, "floating")) {
                actions::invoke(page, "setFloating", {true});
                // Floating is asked for once, and the stage returns false so that it can check the
                // property again.
                return false;
            }
        }
        // Player 2's key is recorded before any clear, as the reference for the later stages.
        m_playerTwoKey = playerTwoTrigger();
        model.setGroup(QStringLiteral("p1"));
        return clicked(kClear, QStringLiteral("clear entry"));
    }
    case 2: {
        QObject *dialog = namedObject(kDialog);
        auto *content = dialog ? qvariant_cast<QQuickItem *>(dialog->property("contentItem")) : nullptr;
        if (!dialog || !content || !content->isVisible() || !propertyFlag(dialog, "visible"))
            return fail(QStringLiteral("clear dialog missing"));
        QQuickWindow *holder = content->window();
        // When floating, the dialog's content must belong to the editor's own window and not to
        // the main window.
        if (floating && (!holder || holder->objectName() != kEditorWindow))
            return fail(QStringLiteral("wrong modal window"));
        // The dialog is captured only when "--player-clear-capture" gives a file name.
        const QString image = value(u"--player-clear-capture");
        if (!image.isEmpty())
            actions::capture(holder, image);
        if (!click(QStringLiteral("cancelClearPlayerBindings")))
            return fail(QStringLiteral("cancel mutated bindings"));
        // Cancel must leave player 1 with its bindings and the draft clean.
        if (model.dirty() || !model.playerHasBindings())
            return fail(QStringLiteral("cancel mutated bindings"));
        return true;
    }
    case 3:
    case 7:
        // Stages 3 and 7 both reopen the clear dialog, and stages 4 and 8 confirm it: the first
        // clear is discarded, the second is saved.
        return clicked(kClear, QStringLiteral("clear reopen"));
    case 4:
    case 8:
        return clicked(QStringLiteral("confirmClearPlayerBindings"), QStringLiteral("confirm clear"));
    case 5: {
        // After confirming, the draft is dirty, player 1 has no bindings and "p1" no longer reads
        // as configured.
        if (!model.dirty() || model.playerHasBindings() || configured(QStringLiteral("p1")))
            return fail(QStringLiteral("player not empty"));
        const QString key = playerTwoTrigger();
        if (!model.playerHasBindings() || key != m_playerTwoKey)
            return fail(QStringLiteral("other player changed"));
        model.setGroup(QStringLiteral("p1"));
        return click(QStringLiteral("overlayDiscardBindings")) || fail(QStringLiteral("discard"));
    }
    case 6:
        if (model.dirty() || !model.playerHasBindings())
            return fail(QStringLiteral("discard did not restore player"));
        return true;
    case 9:
        if (model.playerHasBindings())
            return fail(QStringLiteral("second clear failed"));
        // While the draft is dirty, Save is clicked and the stage stays in place; the result of
        // fail() is dropped, and false is returned either way.
        if (model.dirty()) {
            if (!click(QStringLiteral("overlaySaveBindings")))
                fail(QStringLiteral("save"));
            return false;
        }
        model.closeEditor();
        return true;
    case 10:
        if (!actions::editingSessionClosed(model))
            return false;
        // A fresh preview rereads the saved bindings, so the next stage checks what was stored
        // rather than the draft.
        model.openPreview(kGame);
        return true;
    case 11:
        // Group "p1" is selected before checking, since the reopened preview is not assumed to be
        // on player 1.
        model.setGroup(QStringLiteral("p1"));
        if (model.playerHasBindings() || configured(QStringLiteral("p1")))
            return fail(QStringLiteral("clear did not persist"));
        if (playerTwoTrigger() != m_playerTwoKey)
            return fail(QStringLiteral("saved other player changed"));
        pass(QStringLiteral("Player-only clear cancel/confirm/discard/save/reopen and modal ownership PASS"), kCode);
        return false;
    default:
        return false;
    }
}

} // namespace orvanel::selftest
