/*
 * Drives the display-controls scenario as numbered steps in run(). Each case returns true once its
 * step is done and false while a condition is still pending. Steps 0 to 10 change the trigger
 * binding, save it, then restore the defaults through cancel, confirm, discard, a second confirm
 * and save, using the page's named buttons. After each of these they check the model's dirty flag
 * and selected key, and step 10 reopens the game's editor. Steps 11 to 15 open the aim dialog, ask
 * it to identify the displays, and watch the badge windows appear and then expire.
 */
#include "displaycontrolscheck.h"

#include "interfaceactions.h"

#include "inputbindingmodel.h"

#include <QDebug>
#include <QGuiApplication>
#include <QScreen>

namespace orvanel::selftest {
namespace {

constexpr uint kKeyJ = 13; // HID usage
// Object-name prefix of the identifier badge windows; a badge counts only while it is also
// visible, so a hidden badge counts as expired.
const QString kBadgePrefix = QStringLiteral("displayIdentifier:");

// Scans every window of the application on each call, so both badge steps read the current state
// on every tick.
QList<QWindow *> visibleBadges()
{
    QList<QWindow *> badges;
    for (QWindow *window : QGuiApplication::allWindows()) {
        if (window->objectName().startsWith(kBadgePrefix) && window->isVisible())
            badges.append(window);
    }
    return badges;
}

} // namespace

DisplayControlsCheck::DisplayControlsCheck(DriverContext context, QObject *gameCore, QObject *gameLibraryModel,
                                           InputBindingModel *inputBindingModel, SelfTestExit &exit, QObject *parent)
    : BindingModelScenario(std::move(context), StepReporter::DisplayDefaultControls, kIntervalMs, kTickLimit,
                           inputBindingModel, exit, parent)
    , m_gameCore(gameCore)
    , m_gameLibraryModel(gameLibraryModel)
{
    // An empty value falls back to the light-gun game, whose steps go on to the aim checks.
    m_game = value(u"--input-defaults-game");
    if (m_game.isEmpty())
        m_game = QStringLiteral("konami-viper.wcombat");
}

// For these games selectTrigger picks the cabinet group's coin input instead of p1's trigger, and
// step 11 passes them before the aim checks.
bool DisplayControlsCheck::igs() const
{
    return m_game.startsWith(QLatin1String("igspc."));
}

void DisplayControlsCheck::selectTrigger()
{
    m_model->setGroup(igs() ? QStringLiteral("cabinet") : QStringLiteral("p1"));
    m_model->select(igs() ? QStringLiteral("coin") : QStringLiteral("trigger"));
}

// Images are written only when --input-state-capture has a value, and the suffix is appended as
// is: "/tmp/ic" gives "/tmp/ic-dirty.png".
void DisplayControlsCheck::capture(const QString &suffix) const
{
    const QString prefix = value(u"--input-state-capture");
    if (!prefix.isEmpty())
        actions::capture(window(), prefix + suffix);
}

bool DisplayControlsCheck::badgesShown()
{
    // Counts the available displays in the model's list; each visible badge must then match an
    // entry by its number property, and the two counts must agree.
    const QVariantList displays = m_model->aimDisplays();
    int available = 0;
    for (const QVariant &entry : displays)
        available += entry.toMap().value(QStringLiteral("available")).toBool() ? 1 : 0;
    const QString prefix = value(u"--identify-shot-prefix");
    int identified = 0;
    for (QWindow *badge : visibleBadges()) {
        // An unexposed badge makes the whole step wait for a later tick rather than fail.
        if (!badge->isExposed())
            return false;
        ++identified;
        QScreen *screen = badge->screen();
        // A badge must cover its screen exactly and carry WindowDoesNotAcceptFocus, so that
        // showing it cannot move the focus that step 15 checks.
        if (!screen || badge->size() != screen->size() || !badge->flags().testFlag(Qt::WindowDoesNotAcceptFocus))
            return fail(QStringLiteral("identifier placement or focus flags"));
        const QVariant number = badge->property("number");
        QVariantMap display;
        // If two entries share a number, the last matching one wins.
        for (const QVariant &entry : displays) {
            if (entry.toMap().value(QStringLiteral("number")) == number)
                display = entry.toMap();
        }
        if (display.isEmpty())
            return fail(QStringLiteral("identifier label not in display list"));
        if (!prefix.isEmpty())
            actions::capture(badge, prefix + number.toString() + QStringLiteral(".png"));
        qInfo() << "Identified" << display.value(QStringLiteral("label")).toString() << screen->name()
                << screen->geometry();
    }
    // Zero available displays fails as well. With 2 available and only 1 badge visible, the step
    // fails at once instead of waiting.
    if (available == 0 || available != identified)
        return fail(QStringLiteral("not all displays identified"));
    // A focus change while the badges show is only logged; the focus is enforced in badgesExpired.
    if (QGuiApplication::focusWindow() != m_focusWindow)
        qInfo() << "Identification focus during badges" << QGuiApplication::focusWindow() << m_focusWindow.data();
    return true;
}

bool DisplayControlsCheck::badgesExpired()
{
    // While any badge is visible, each tick counts toward kBadgeTicks (35).
    if (!visibleBadges().isEmpty()) {
        if (++m_settleTicks > kBadgeTicks)
            return fail(QStringLiteral("identifiers did not expire"));
        return false;
    }
    // The pass needs the focus back on the window recorded in step 13 and no unsaved draft; the
    // identify action must not have changed settings.
    if (QGuiApplication::focusWindow() == m_focusWindow) {
        if (m_model->dirty())
            return fail(QStringLiteral("identify changed settings"));
        pass(QStringLiteral("Restore cancel/confirm/discard/save/reopen and display identification with restored "
                            "focus and unchanged profile PASS"),
             kCode);
        return false;
    }
    // m_settleTicks is not reset when the badges go, so kFocusTicks (45) bounds both waits
    // together: badges gone after 30 ticks leave 15 ticks for the focus.
    if (++m_settleTicks > kFocusTicks)
        return fail(QStringLiteral("identifier expiry did not restore focus"));
    return false;
}

bool DisplayControlsCheck::run()
{
    InputBindingModel &model = *m_model;
    // Steps 0 and 10 run while no editing session is open, so only the other steps wait for the
    // model to be ready.
    if (m_step != 0 && m_step != 10 && !actions::modelReady(model))
        return false;

    switch (m_step) {
    case 0:
        // Waits for an idle core and for the game to be listed before opening its input page.
        if (propertyFlag(m_gameCore, "busy") || !gameListed(m_gameLibraryModel, m_game))
            return false;
        showPage(QStringLiteral("input:") + m_game);
        return true;
    case 1:
        selectTrigger();
        // The default key is read before the edit, so that later steps can tell the restored
        // default from the custom J binding.
        m_defaultKey = model.selectedKey();
        if (m_defaultKey.isEmpty())
            return fail(QStringLiteral("default trigger missing"));
        if (!model.setPhysicalKey(kKeyJ))
            return fail(QStringLiteral("cannot edit trigger"));
        m_customKey = model.selectedKey();
        if (m_customKey == m_defaultKey)
            return fail(QStringLiteral("trigger unchanged"));
        // Step 2 waits until the model no longer reports dirty before offering the restore.
        model.savePreview();
        return true;
    case 2:
        if (model.dirty())
            return false;
        return clicked(QStringLiteral("restoreInputDefaults"), QStringLiteral("restore entry absent"));
    case 3:
        // Cancel must leave no draft and keep the saved custom key.
        if (!click(QStringLiteral("cancelRestoreInputDefaults")))
            return fail(QStringLiteral("restore cancel absent"));
        if (model.dirty() || model.selectedKey() != m_customKey)
            return fail(QStringLiteral("cancel changed bindings"));
        return true;
    case 4:
        return clicked(QStringLiteral("restoreInputDefaults"), QStringLiteral("restore entry hidden"));
    case 5:
        // Confirm changes only the draft: the model must be dirty and show the default key.
        if (!click(QStringLiteral("confirmRestoreInputDefaults")))
            return fail(QStringLiteral("restore confirmation absent"));
        if (!model.dirty() || model.selectedKey() != m_defaultKey)
            return fail(QStringLiteral("defaults not restored to draft"));
        return true;
    case 6:
        // The dirty image is taken before the discard. The discard must return to the saved custom
        // key, and the restore is then opened again within the same step.
        capture(QStringLiteral("-dirty.png"));
        if (!click(QStringLiteral("overlayDiscardBindings")))
            return fail(QStringLiteral("discard entry absent"));
        if (model.dirty() || model.selectedKey() != m_customKey)
            return fail(QStringLiteral("discard did not restore custom binding"));
        // fail is reached only when the click returns false.
        return click(QStringLiteral("restoreInputDefaults")) || fail(QStringLiteral("restore entry missing after discard"));
    case 7:
        return click(QStringLiteral("confirmRestoreInputDefaults")) || fail(QStringLiteral("restore confirm failed"));
    case 8:
        // Save comes after the second confirm; step 9 waits until the model no longer reports
        // dirty.
        return click(QStringLiteral("overlaySaveBindings")) || fail(QStringLiteral("save entry absent"));
    case 9:
        if (model.dirty())
            return false;
        capture(QStringLiteral("-saved.png"));
        if (model.selectedKey() != m_defaultKey)
            return fail(QStringLiteral("saved default differs"));
        // Closing the editor here and reopening it in step 10 checks that the default survives
        // into a new editing session.
        model.closeEditor();
        return true;
    case 10:
        if (!actions::editingSessionClosed(model))
            return false;
        model.openPreview(m_game);
        return true;
    case 11: {
        selectTrigger();
        if (model.selectedKey() != m_defaultKey)
            return fail(QStringLiteral("defaults did not persist"));
        if (igs()) {
            pass(QStringLiteral("Restore cancel/confirm/discard/save/reopen PASS ") + m_game, kCode);
            return false;
        }
        if (model.realCore())
            model.inputSession().live().setFocused(true);
        // The aim configuration must name a device, and the step repeats until it does. The input
        // named by the player's x entry is then selected.
        const QVariantMap aim = model.aimConfiguration();
        const QString device = aim.value(QStringLiteral("deviceId")).toString();
        if (device.isEmpty())
            return false;
        model.selectDevice(device);
        model.select(aim.value(QStringLiteral("player")).toMap().value(QStringLiteral("x")).toString());
        return true;
    }
    case 12:
        if (!model.deviceReady())
            return false;
        return clicked(QStringLiteral("adjustPlayerAim"), QStringLiteral("aim settings absent"));
    case 13:
        // The focus window is recorded just before identifying, so that step 15 can compare the
        // restored focus with it.
        m_focusWindow = QGuiApplication::focusWindow();
        return clicked(QStringLiteral("identifyAimDisplays"), QStringLiteral("identify entry absent"));
    case 14:
        return badgesShown();
    case 15:
        return badgesExpired();
    default:
        return false;
    }
}

} // namespace orvanel::selftest
