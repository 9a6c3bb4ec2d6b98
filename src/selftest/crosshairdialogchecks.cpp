/*
 * Drives the crosshair smoke scenario one tick at a time: step() counts ticks, checks the binding
 * model and routes steps 0 to 7 and from kRedockStep up to runDialog (the crosshair dialog opened,
 * edited, saved and reopened) and steps 8 to 24 to runWorkflow (the player aim workflow). Each
 * step method returns true to advance, false to wait for the next tick, and reports errors through
 * the base scenario's fail, which ends the run. m_step is shared with the base, and step 7 writes
 * it directly to jump to kRedockStep when the dialog floats. detectAxes runs inside step 14 over
 * several ticks and keeps its own phase.
 */
#include "crosshairdialogchecks.h"

#include "interfaceactions.h"
#include "interfaceautomation.h"

#include "crosshairprofiles.h"
#include "inputbindingmodel.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSize>

#include <optional>

namespace orvanel::selftest {

namespace {

// The game used when "--crosshair-game" gives none; only this case goes on from step 7 into the
// aim workflow.
const QString kDefaultGame = QStringLiteral("konami-viper.wcombat");
const QString kAdjustAim = QStringLiteral("adjustPlayerAim");
const QString kOpenCrosshairs = QStringLiteral("openGameCrosshairs");
const QString kCenterDot = QStringLiteral("crosshairCenterDot");

// The window that shows a popup: the one of its content item.
QQuickWindow *windowOf(const QObject *popup)
{
    // A null popup, or one without a content item, gives null rather than a window.
    const auto *content = popup ? qvariant_cast<QQuickItem *>(popup->property("contentItem")) : nullptr;
    return content ? content->window() : nullptr;
}

// Searches only under the popup's content item, since a dialog's popup content need not sit under
// the main window's content item.
QQuickItem *itemBelow(const QObject *popup, const QString &name)
{
    auto *content = popup ? qvariant_cast<QQuickItem *>(popup->property("contentItem")) : nullptr;
    return content ? findNamedItem(content, name) : nullptr;
}

// "1280x800" as two numbers; anything but exactly two parts is no size.
std::optional<QSize> windowSize(const QString &value)
{
    // For example "1280x800" gives 1280 by 800, while "1280" or "1x2x3" give no size; a
    // non-numeric part becomes 0 through toInt.
    const QStringList parts = value.split(QLatin1Char('x'));
    if (parts.size() != 2)
        return std::nullopt;
    return QSize(parts.at(0).toInt(), parts.at(1).toInt());
}

// True when two aim configurations agree on mode and both axis indices; other keys such as
// deviceId are ignored, and a key missing from both counts as equal.
bool sameAxes(const QVariantMap &a, const QVariantMap &b)
{
    for (const char *key : {"mode", "xIndex", "yIndex"}) {
        if (a.value(QLatin1String(key)) != b.value(QLatin1String(key)))
            return false;
    }
    return true;
}

} // namespace

CrosshairSmokeCheck::CrosshairSmokeCheck(DriverContext context, QObject *viperCore, QObject *gameLibraryModel,
                                         InputBindingModel *inputBindingModel, SelfTestExit &exit, QObject *parent)
    : CrosshairScenario(std::move(context), {StepReporter::CrosshairUiSmoke, true}, exit, parent)
    , m_viperCore(viperCore)
    , m_gameLibraryModel(gameLibraryModel)
    , m_model(inputBindingModel)
{
    // An empty game flag falls back to the default game and leaves m_gameGiven false, so step 7
    // continues into the workflow instead of passing.
    m_game = value(u"--crosshair-game");
    m_gameGiven = !m_game.isEmpty();
    if (!m_gameGiven)
        m_game = kDefaultGame;
    m_floating = present(u"--crosshair-floating");
}

void CrosshairSmokeCheck::step()
{
    // m_ticks counts every tick, waiting or not, so the whole run is capped at kTickLimit (200)
    // ticks whatever the step.
    if (++m_ticks > kTickLimit) {
        fail(QStringLiteral("timeout"));
        return;
    }
    // m_model is a QPointer, so this also catches a model destroyed during the run.
    if (!m_model) {
        fail(QStringLiteral("inputBindingModel missing"));
        return;
    }
    // Every step except 0 and 22 waits while the model is not ready; step 22 waits on the input
    // session instead.
    if (m_step != 0 && m_step != 22 && !actions::modelReady(*m_model))
        return;
    bool advanced = false;
    // The dialog is looked up only from step 2, after step 1 has asked for it to open; earlier
    // steps get null.
    if (m_step <= 7 || m_step >= kRedockStep)
        advanced = runDialog(m_step >= 2 ? namedObject(QStringLiteral("gameCrosshairDialog")) : nullptr);
    else
        advanced = runWorkflow();
    // A step that calls fail or pass returns false, so advance is reached only by a step that
    // succeeded and expects the next one.
    if (advanced)
        advance();
}

bool CrosshairSmokeCheck::runDialog(QObject *dialog)
{
    // Without the library no dialog step can check what was stored, so each tick fails at once.
    CrosshairProfiles *profiles = library();
    if (!profiles)
        return fail(QStringLiteral("crosshairProfiles missing"));
    // A failed open fails the step with its text; a waiting one ends the tick.
    const auto opened = [this](const QString &name, const QString &failure) {
        switch (open(name)) {
        case Opened::Done:
            return true;
        case Opened::Waiting:
            return false;
        case Opened::Failed:
            break;
        }
        return fail(failure);
    };

    switch (m_step) {
    // Waits until the core is not busy and the game library lists the game, then optionally
    // resizes the main window and shows the game's input page.
    case 0: {
        if (propertyFlag(m_viperCore, "busy") || !gameListed(m_gameLibraryModel, m_game))
            return false;
        if (const std::optional<QSize> size = windowSize(value(u"--crosshair-window-size"))) {
            if (auto *main = qobject_cast<QWindow *>(window()))
                main->resize(*size);
        }
        showPage(QStringLiteral("input:") + m_game);
        return true;
    }
    case 1:
        if (m_floating) {
            QObject *page = inputBindingPage();
            // The page is asked to float and the step waits; a later tick finds the floating flag
            // set and goes on to open the crosshairs.
            if (page && !propertyFlag(page, "floating")) {
                actions::invoke(page, "setFloating", {true});
                return false;
            }
        }
        return opened(kOpenCrosshairs, QStringLiteral("game appearance entry inaccessible"));
    case 2: {
        if (!dialog || !propertyFlag(dialog, "visible"))
            return false;
        if (m_floating) {
            // When floating, the dialog must appear in the editor's overlay window rather than the
            // main window.
            const QQuickWindow *shown = windowOf(dialog);
            if (!shown || shown->objectName() != QLatin1String("inputEditorOverlayWindow"))
                return fail(QStringLiteral("crosshair opened in the wrong window"));
        }
        // The dialog must offer one player entry per aim player in the model.
        if (propertyNumber(dialog, "playerCount") != m_model->aimPlayers().size())
            return fail(QStringLiteral("player count"));
        // Builds a legacy ring-dot draft from the library's record, tagged with its template id
        // and size 48, which step 6 expects to find stored.
        QVariantMap record = profiles->profile(QStringLiteral("builtin-ring-dot"));
        if (record.isEmpty())
            return fail(QStringLiteral("draft unavailable"));
        record.insert(QStringLiteral("templateId"), QStringLiteral("builtin-ring-dot"));
        record.insert(QStringLiteral("size"), 48);
        return actions::invoke(dialog, "edit", {record}) || fail(QStringLiteral("draft unavailable"));
    }
    case 3: {
        const QQuickItem *preview = itemBelow(dialog, QStringLiteral("renderedCrosshair"));
        // Waits for the rendered preview to reach status 1; once ticks() passes kPreviewTickLimit
        // (60) the wait becomes a failure.
        if (!preview || preview->property("status").toInt() != 1) {
            if (ticks() > kPreviewTickLimit)
                return fail(QStringLiteral("preview image not loaded"));
            return false;
        }
        QQuickItem *choice = itemBelow(dialog, QStringLiteral("crosshairTemplateChoice"));
        // The ring-dot draft must have selected index 2 in the template choice.
        if (!choice || choice->property("currentIndex").toInt() != 2)
            return fail(QStringLiteral("legacy ring-dot did not select the base ring"));
        // Activating index 0 and then index 2 directly switches the choice away and back; the size
        // of 48 is then written into the draft again, as step 6 expects it.
        if (!QMetaObject::invokeMethod(choice, "activated", Qt::DirectConnection, Q_ARG(int, 0))
            || !QMetaObject::invokeMethod(choice, "activated", Qt::DirectConnection, Q_ARG(int, 2)))
            return fail(QStringLiteral("base shape selection"));
        actions::invoke(dialog, "edit", {QVariantMap{{QStringLiteral("size"), 48}}});
        return opened(kCenterDot, QStringLiteral("center dot control inaccessible"));
    }
    case 4:
        // The centre dot control is opened again; step 6 requires the stored dot to be on.
        return opened(kCenterDot, QStringLiteral("center dot toggle"));
    case 5:
        // The screenshot is taken before the save click, while the edited dialog still shows.
        captureTo(u"--crosshair-screenshot");
        return opened(QStringLiteral("saveGameCrosshairs"), QStringLiteral("save control"));
    case 6: {
        // Reads player 1's stored appearance for the game: it must be a ring of size 48 with the
        // dot on, else the edit was not persisted.
        const QVariantMap stored = profiles->gameProfile(m_game, 1);
        if (stored.value(QStringLiteral("style")).toString() != QLatin1String("ring")
            || stored.value(QStringLiteral("size")).toInt() != 48 || !stored.value(QStringLiteral("dot")).toBool())
            return fail(QStringLiteral("persisted appearance mismatch"));
        return opened(kOpenCrosshairs, QStringLiteral("reopen"));
    }
    case 7:
        // Once the reopened dialog shows, both dialogs are closed. A floating run redocks the page
        // and jumps to kRedockStep, returning false so advance does not skip step 70; a given game
        // passes here; the default game clears the device selection and moves on to step 8.
        if (!dialog || !propertyFlag(dialog, "visible"))
            return false;
        actions::invoke(dialog, "close");
        actions::invoke(namedObject(QStringLiteral("aimSettingsDialog")), "close");
        if (m_floating) {
            actions::invoke(inputBindingPage(), "setFloating", {false});
            m_step = kRedockStep;
            return false;
        }
        if (m_gameGiven) {
            pass(QStringLiteral("Crosshair open/edit/save/reopen PASS ") + m_game, kCode);
            return false;
        }
        m_model->selectDevice(QString());
        return true;
    // Docked again, the crosshair dialog must be visible in the main window itself.
    case kRedockStep:
        return opened(kOpenCrosshairs, QStringLiteral("docked reopen"));
    case kRedockStep + 1:
        if (!dialog || !propertyFlag(dialog, "visible") || windowOf(dialog) != window())
            return fail(QStringLiteral("docked crosshair window"));
        pass(QStringLiteral("Crosshair floating open/edit/save/reopen and redock PASS ") + m_game, kCode);
        return false;
    default:
        return false;
    }
}

// Collects the x and y row ids of every aim player, then keeps the rows not in that set in model
// order. For example rows a, b, c, d with player axes b give a, c, d and return c; fewer than two
// such rows give an empty string.
QString CrosshairSmokeCheck::targetRow() const
{
    QSet<QString> axes;
    for (const QVariant &entry : m_model->aimPlayers()) {
        const QVariantMap player = entry.toMap();
        axes << player.value(QStringLiteral("x")).toString() << player.value(QStringLiteral("y")).toString();
    }
    QStringList ids;
    for (const QVariant &row : m_model->rows()) {
        const QString id = row.toMap().value(QStringLiteral("id")).toString();
        if (!axes.contains(id))
            ids << id;
    }
    return ids.value(1);
}

void CrosshairSmokeCheck::previewPointer(double x, double y) const
{
    m_model->inputSession().live().previewPointer(float(x), float(y), true);
}

QObject *CrosshairSmokeCheck::inputBindingPage() const
{
    return namedObject(QStringLiteral("inputBindingPage"));
}

bool CrosshairSmokeCheck::runWorkflow()
{
    // The model is dereferenced without a check because step() has already failed the run when it
    // is null.
    InputBindingModel &model = *m_model;
    const QString target = targetRow();
    const QString rowItem = QStringLiteral("inputAction:") + target;
    // Steps 12 to 16 work with the selected pointer device and wait until it is ready.
    if (m_step >= 12 && m_step <= 16 && !model.deviceReady())
        return false;
    QObject *aimDialog = namedObject(QStringLiteral("aimSettingsDialog"));
    const auto opened = [this](const QString &name, const QString &failure) {
        const Opened result = open(name);
        return result == Opened::Done || (result == Opened::Failed && fail(failure));
    };
    // The aim dialog on screen and ready, for the steps that wait for it.
    const auto aimReady = [aimDialog] {
        return propertyFlag(aimDialog, "visible") && !propertyFlag(aimDialog, "pendingInit");
    };
    // Hidden requires the dialog to exist, so a missing dialog keeps the step waiting rather than
    // letting it pass.
    const auto aimHidden = [aimDialog] { return aimDialog && !propertyFlag(aimDialog, "visible"); };

    switch (m_step) {
    case 8:
        // A single click only selects the row; step 9 checks that it did not start capture.
        return click(rowItem) || fail(QStringLiteral("action selection"));
    case 9:
        if (model.listening())
            return fail(QStringLiteral("single click started capture"));
        // Press, double click and release are sent as three separate pointer events; any one
        // failing fails the step.
        return (scrollAndClickItem(window(), rowItem, int(PointerMode::Press))
                && scrollAndClickItem(window(), rowItem, int(PointerMode::DoubleClick))
                && scrollAndClickItem(window(), rowItem, int(PointerMode::Release)))
               || fail(QStringLiteral("double click"));
    case 10: {
        // Capture must still be listening on the target row after the release, and capturing one
        // physical key must add exactly one binding detail to those already there.
        if (!model.listening() || model.selectedId() != target)
            return fail(QStringLiteral("double click did not retain capture after release"));
        const qsizetype before = model.bindingDetails().size();
        if (!model.capturePhysicalKey(65) || model.bindingDetails().size() != before + 1)
            return fail(QStringLiteral("double click did not append input"));
        // The capture is discarded, player 1's aim is kept for the check at step 24, and the group
        // switches to player 2.
        model.discard();
        m_playerOneAim = model.aimConfiguration();
        model.setGroup(QStringLiteral("p2"));
        return true;
    }
    case 11: {
        // Player 2 must start unconfigured; the first device whose pointerDomain is 1 is selected,
        // and finding none fails the step.
        if (model.aimConfiguration().value(QStringLiteral("configured")).toBool())
            return fail(QStringLiteral("fixture P2 already assigned"));
        for (const QVariant &device : model.devices()) {
            const QVariantMap entry = device.toMap();
            if (entry.value(QStringLiteral("pointerDomain")).toInt() == 1) {
                model.selectDevice(entry.value(QStringLiteral("id")).toString());
                return true;
            }
        }
        return fail(QStringLiteral("desktop cursor missing"));
    }
    case 12:
        // With player 2 still unbound, a pointer preview must not yield a valid aim position.
        previewPointer(0.25, 0.75);
        if (model.aimPosition().value(QStringLiteral("valid")).toBool())
            return fail(QStringLiteral("unbound player showed cursor"));
        return opened(kAdjustAim, QStringLiteral("P2 aim row"));
    case 13:
        return opened(kAdjustAim, QStringLiteral("bind aim entry"));
    case 14:
        if (!aimReady())
            return false;
        // Moving the pointer while the dialog shows must neither dirty the model nor configure
        // player 2; detectAxes then holds this step for several ticks until it closes the dialog.
        if (model.dirty() || model.aimConfiguration().value(QStringLiteral("configured")).toBool())
            return fail(QStringLiteral("preview changed bindings"));
        return detectAxes(aimDialog);
    case 15:
        if (!aimHidden())
            return false;
        // detectAxes closed the dialog without applying, so the model must be clean and show no
        // aim position.
        if (model.dirty() || model.aimPosition().value(QStringLiteral("valid")).toBool())
            return fail(QStringLiteral("cancel retained preview/config"));
        return opened(kAdjustAim, QStringLiteral("rebind entry"));
    case 16:
        if (!aimReady())
            return false;
        return opened(QStringLiteral("applyAimSettings"), QStringLiteral("apply aim"));
    case 17:
        if (!aimHidden())
            return false;
        m_appliedAim = model.aimConfiguration();
        // Apply must leave a configured, dirty draft whose x and y use different indices; the
        // device selection is then cleared so step 19 can check that the dialog restores it.
        if (!m_appliedAim.value(QStringLiteral("configured")).toBool() || !model.dirty()
            || m_appliedAim.value(QStringLiteral("xIndex")) == m_appliedAim.value(QStringLiteral("yIndex")))
            return fail(QStringLiteral("apply did not leave paired draft"));
        model.selectDevice(QString());
        return true;
    case 18:
        return opened(kAdjustAim, QStringLiteral("adjust assigned source"));
    case 19:
        if (!aimReady())
            return false;
        // Reopened for the assigned source, the model's device must be the one stored in the
        // applied configuration.
        if (m_appliedAim.value(QStringLiteral("deviceId")).toString() != model.deviceId())
            return fail(QStringLiteral("adjust source mismatch"));
        actions::invoke(aimDialog, "close");
        return true;
    case 20:
        if (!aimHidden())
            return false;
        // Closing without applying must put back the empty device and the applied configuration
        // unchanged; the preview is then saved.
        if (!model.deviceId().isEmpty() || model.aimConfiguration() != m_appliedAim)
            return fail(QStringLiteral("cancel did not restore source/config"));
        model.savePreview();
        return true;
    case 21:
        // Waits until the save has cleared the dirty flag before closing the editor.
        if (model.dirty())
            return false;
        model.closeEditor();
        return true;
    case 22:
        // Waits for the input session to be idle, then reopens the game's preview so step 24 reads
        // what was stored.
        if (model.inputSession().busy())
            return false;
        model.openPreview(m_game);
        return true;
    case 23:
        model.setGroup(QStringLiteral("p2"));
        return true;
    case 24: {
        const QVariantMap p2 = model.aimConfiguration();
        // Player 2 must have kept the applied axes after reopening, and player 1 must still match
        // what step 10 recorded.
        if (!p2.value(QStringLiteral("configured")).toBool() || !sameAxes(p2, m_appliedAim))
            return fail(QStringLiteral("paired aim persistence"));
        model.setGroup(QStringLiteral("p1"));
        const QVariantMap p1 = model.aimConfiguration();
        if (p1.value(QStringLiteral("configured")) != m_playerOneAim.value(QStringLiteral("configured"))
            || !sameAxes(p1, m_playerOneAim))
            return fail(QStringLiteral("P2 changed P1"));
        // After pass the step returns false, so nothing advances past the last step.
        pass(QStringLiteral("Player aim workflow, unbound preview isolation, cancel/apply/save/reopen, source "
                            "restoration, crosshairs and double-click append PASS"),
             kCode);
        return false;
    }
    default:
        return false;
    }
}

bool CrosshairSmokeCheck::detectAxes(QObject *aimDialog)
{
    // Tick parity alternates the pointer between two positions while the dialog is detecting, so
    // each tick moves it along the axis in question.
    const bool odd = ticks() % 2 != 0;
    const bool detecting = !propertyText(aimDialog, "detecting").isEmpty();
    bool stay = false;
    // Phases 0 to 4 take one tick each: place the pointer, start x detection, move right, keep
    // moving in x until detection stops and then start y, move down; from phase 5 it keeps moving
    // in y until detection stops. For example the pointer goes from (0.1, 0.2) to (0.8, 0.2),
    // alternates x between 0.2 and 0.8, then from (0.8, 0.8) alternates y.
    switch (m_phase) {
    case 0:
        previewPointer(0.1, 0.2);
        break;
    case 1:
        actions::invoke(aimDialog, "detectAxis", {QStringLiteral("x")});
        break;
    case 2:
        previewPointer(0.8, 0.2);
        break;
    case 3:
        if (detecting) {
            previewPointer(odd ? 0.2 : 0.8, 0.2);
            stay = true;
        } else
            actions::invoke(aimDialog, "detectAxis", {QStringLiteral("y")});
        break;
    case 4:
        previewPointer(0.8, 0.8);
        break;
    default:
        if (detecting) {
            previewPointer(0.8, odd ? 0.2 : 0.8);
            stay = true;
        } else {
            actions::invoke(aimDialog, "close");
            // The phase returns to 0 so a later run of the detection starts from the first phase,
            // and the reported phase follows it.
            m_phase = 0;
            setReportedPhase(m_phase);
            return true;
        }
        break;
    }
    // Only a finished phase moves on, and the new phase is reported so a failure shows where the
    // detection stood.
    if (!stay)
        setReportedPhase(++m_phase);
    return false;
}

} // namespace orvanel::selftest
