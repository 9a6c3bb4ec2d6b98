/*
 * Runs the regional-bindings check through `run`, one step per tick: false waits and true
 * advances. The editor is opened from the main window, and a cabinet key is edited and saved. The
 * copy to the other regions is then triggered and confirmed, the result dialog checked, and the
 * editor closed. Images are taken at steps 2, 3 and 4 when a prefix is given.
 */
#include "regionalbindingscheck.h"

#include "interfaceactions.h"

#include "inputbindingmodel.h"

#include <QQuickItem>

namespace orvanel::selftest {
namespace {

const QString kGame = QStringLiteral("konami-viper.gticlub2");
constexpr uint kBackspace = 42; // HID usage

} // namespace

RegionalBindingsCheck::RegionalBindingsCheck(DriverContext context, InputBindingModel *inputBindingModel,
                                             SelfTestExit &exit, QObject *parent)
    : BindingModelScenario(std::move(context), StepReporter::RegionalBindings, kIntervalMs, kTickLimit,
                           inputBindingModel, exit, parent)
{
}

void RegionalBindingsCheck::capture(const QString &suffix) const
{
    // Without "--regional-bindings-screenshot" nothing is captured; otherwise the suffix is added
    // to the prefix as it is.
    const QString prefix = value(u"--regional-bindings-screenshot");
    if (!prefix.isEmpty())
        actions::capture(window(), prefix + suffix);
}

bool RegionalBindingsCheck::dialogVisible(const QString &name) const
{
    QObject *dialog = namedObject(name);
    return dialog && propertyFlag(dialog, "visible");
}

bool RegionalBindingsCheck::run()
{
    InputBindingModel &model = *m_model;
    switch (m_step) {
    case 0:
        actions::invoke(window(), "openInput", {kGame});
        return true;
    case 1: {
        // The editor's page lays out after its model: wait for the save button as well.
        const QQuickItem *save = namedItem(QStringLiteral("overlaySaveBindings"));
        if (!actions::modelReady(model) || !save || !save->isVisible())
            return false;
        // The coin belongs to the cabinet, which the editor does not show first.
        model.setGroup(QStringLiteral("cabinet"));
        model.select(QStringLiteral("coin"));
        // Just after the edit the profile is dirty, so the copy must be refused. A key that cannot
        // be set fails the same way.
        if (!model.setPhysicalKey(kBackspace) || model.canCopyRegions())
            return fail(QStringLiteral("dirty-copy guard"));
        if (!click(QStringLiteral("overlaySaveBindings")))
            return fail(QStringLiteral("save button"));
        model.setGroup(QStringLiteral("p1"));
        return true;
    }
    case 2: {
        // Waits for the save clicked in step 1 to finish, which clears `dirty`.
        if (model.busy() || model.dirty())
            return false;
        QQuickItem *copy = namedItem(QStringLiteral("applyAllRegions"));
        // Exactly one other region must be a target, the copy must now be allowed, and its button
        // must be visible.
        if (model.regionalTargetCount() != 1 || !model.canCopyRegions() || !copy || !copy->isVisible())
            return fail(QStringLiteral("regional action"));
        capture(QStringLiteral("-actions.png"));
        return click(QStringLiteral("applyAllRegions")) || fail(QStringLiteral("copy button"));
    }
    case 3:
        // Waits with no limit of its own, only the whole check's 180 × 200 ms = 36 s.
        if (!dialogVisible(QStringLiteral("regionalBindingsConfirm")))
            return false;
        capture(QStringLiteral("-confirm.png"));
        return click(QStringLiteral("confirmRegionalBindings")) || fail(QStringLiteral("confirmation"));
    case 4: {
        if (model.busy() || !namedObject(QStringLiteral("regionalBindingsResult")))
            return false;
        if (!dialogVisible(QStringLiteral("regionalBindingsResult")))
            return false;
        const QVariantList results = model.regionalCopyResults();
        // The single result must read "saved", and the model must be available again for the
        // source game.
        if (results.size() != 1 || results.first().toMap().value(QStringLiteral("result")) != QVariant(QStringLiteral("saved"))
            || !model.available())
            return fail(QStringLiteral("save acknowledgement/source reopen"));
        capture(QStringLiteral("-result.png"));
        model.closeEditor();
        return true;
    }
    case 5:
        // Passes with 0 once the session has closed; returning false keeps the step from
        // advancing.
        if (!actions::editingSessionClosed(model))
            return false;
        pass(QStringLiteral("Regional bindings UI passed"), 0);
        return false;
    default:
        return false;
    }
}

} // namespace orvanel::selftest
