/*
 * Runs the pointer-conflict check as steps of `run`. A true return advances `m_step` by one, and
 * false keeps the step for the next tick. The dialog is shown and kept (1–2), and the editor
 * closed and reopened (3–4). The conflict is then cleared, checked and discarded (5–6), cleared
 * again and saved (7–8), and a third session must show no conflict (9–10). `clearConflict` and
 * `checkCleared` serve steps 5 to 7.
 */
#include "pointerconflictcheck.h"

#include "interfaceactions.h"

#include "inputbindingmodel.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace orvanel::selftest {
namespace {

const QString kGame = QStringLiteral("konami-viper.wcombat");
const QString kDialog = QStringLiteral("pointerConflictDialog");
const QString kEditorWindow = QStringLiteral("inputEditorOverlayWindow");

} // namespace

PointerConflictCheck::PointerConflictCheck(DriverContext context, QObject *viperCore, QObject *gameLibraryModel,
                                           InputBindingModel *inputBindingModel, SelfTestExit &exit, QObject *parent)
    : BindingModelScenario(std::move(context), StepReporter::PointerConflict, kIntervalMs, kTickLimit,
                           inputBindingModel, exit, parent)
    , m_viperCore(viperCore)
    , m_gameLibraryModel(gameLibraryModel)
{
}

bool PointerConflictCheck::dialogVisible() const
{
    // A dialog that is not found counts as not visible.
    QObject *dialog = namedObject(kDialog);
    return dialog && propertyFlag(dialog, "visible");
}

bool PointerConflictCheck::clearConflict()
{
    // With a real core, the live input is focused on every call while the step waits for the
    // dialog.
    if (m_model->realCore())
        m_model->inputSession().live().setFocused(true);
    if (!dialogVisible())
        return false;
    if (!click(QStringLiteral("clearConflictingSystemPointers")))
        return fail(QStringLiteral("clear action"));
    return true;
}

bool PointerConflictCheck::checkCleared()
{
    InputBindingModel &model = *m_model;
    // After the clear, the profile must be dirty but free of conflicts, with the dialog gone.
    if (!model.dirty() || !model.pointerConflicts().isEmpty() || dialogVisible())
        return fail(QStringLiteral("clear did not resolve conflict"));
    // Player 1's system aim must be gone.
    if (configured(QStringLiteral("p1")))
        return fail(QStringLiteral("system aim retained"));
    // The keyboard trigger must survive with exactly one binding.
    model.select(QStringLiteral("trigger"));
    if (model.selectedBindings().size() != 1)
        return fail(QStringLiteral("keyboard trigger removed"));
    // Player 2 must stay configured, and the aim configuration must not have turned the system
    // cursor on.
    if (!configured(QStringLiteral("p2"))
        || model.aimConfiguration().value(QStringLiteral("systemCursor")).toBool())
        return fail(QStringLiteral("independent player changed"));
    // Discarding brings the conflict back, so step 7 waits for the dialog again and clears it a
    // second time.
    return click(QStringLiteral("overlayDiscardBindings")) || fail(QStringLiteral("discard"));
}

bool PointerConflictCheck::run()
{
    InputBindingModel &model = *m_model;
    const bool floating = present(u"--pointer-conflict-floating");
    // Steps 0, 4 and 9 wait for the library or a closed session instead of a ready model.
    if (m_step != 0 && m_step != 4 && m_step != 9 && !actions::modelReady(model))
        return false;

    switch (m_step) {
    case 0:
        return showGamePage(m_viperCore, m_gameLibraryModel, kGame);
    case 1: {
        if (floating) {
            QObject *page = namedObject(QStringLiteral("inputBindingPage"));
            // Floating is asked for once, and the step is retried until the page reports it
            // floating.
            if (page && !propertyFlag(page, "floating")) {
                actions::invoke(page, "setFloating", {true});
                return false;
            }
        }
        QObject *dialog = namedObject(kDialog);
        if (!dialog || !propertyFlag(dialog, "visible"))
            return false;
        auto *content = qvariant_cast<QQuickItem *>(dialog->property("contentItem"));
        QQuickWindow *holder = content ? content->window() : nullptr;
        // When floating, the dialog's content must belong to the editor's overlay window, not to
        // the main window.
        if (!content || !content->isVisible() || (floating && (!holder || holder->objectName() != kEditorWindow)))
            return fail(QStringLiteral("modal in wrong window"));
        const QString image = value(u"--pointer-conflict-capture");
        if (!image.isEmpty())
            actions::capture(holder, image);
        return click(QStringLiteral("keepConflictingPointers")) || fail(QStringLiteral("keep action"));
    }
    case 2:
        if (dialogVisible() || model.dirty() || model.pointerConflicts().size() != 1)
            return fail(QStringLiteral("keep changed profile or repeated dialog"));
        // Step 2 repeats for 24 ticks, 24 × 150 ms = 3.6 s. On each tick the dialog must stay
        // hidden and the single conflict must remain unsaved.
        if (++m_settleTicks < kSettleTicks)
            return false;
        model.closeEditor();
        m_step = 3; // advancing lands on step 4
        return true;
    case 4:
    case 9:
        if (!actions::editingSessionClosed(model))
            return false;
        model.openPreview(kGame);
        return true;
    case 5:
    case 7:
        return clearConflict();
    case 6:
        return checkCleared();
    case 8:
        // While the profile is dirty, the save button is clicked on each tick; once it is clean,
        // the editor closes and step 9 reopens it.
        if (model.dirty()) {
            if (!click(QStringLiteral("overlaySaveBindings")))
                fail(QStringLiteral("save"));
            return false;
        }
        model.closeEditor();
        return true;
    case 10:
        // The session reopened in step 9 must show no conflict and no dialog.
        if (!model.pointerConflicts().isEmpty() || dialogVisible())
            return fail(QStringLiteral("cleanup did not persist"));
        pass(QStringLiteral("Conflict dialog keep/no-refresh-repeat, scoped clear/discard/save/reopen and floating "
                            "ownership PASS"),
             kCode);
        // Returns false after passing, so the step does not advance again.
        return false;
    default:
        return false;
    }
}

} // namespace orvanel::selftest
