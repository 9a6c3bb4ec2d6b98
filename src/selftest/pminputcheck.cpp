/*
 * Runs the PM2 input check as a tick-driven state machine. `step` counts ticks against the limit,
 * then dispatches on `m_step` through 0 (library entry, input page), 1 (zones, one per tick, then
 * the P2 edit), 2 (wait for the save, close), 5 (reopen as a preview), 6 (check the saved key,
 * restore defaults, save) and 7 (check the default, pass). A step whose model or page is not ready
 * returns early and is retried on the next tick. `m_firstKey` and `m_editedKey` carry keys from
 * the edit to the later checks.
 */
#include "pminputcheck.h"

#include "interfaceactions.h"
#include "selftestexit.h"

#include "inputbindingmodel.h"

#include <QDebug>
#include <QQuickItem>

#include <cmath>

namespace orvanel::selftest {
namespace {

const QString kGame = QStringLiteral("igspc.pm2-m103cn");
constexpr int kZones = 6;
constexpr double kFocalY = 0.4;
constexpr double kFocalTolerance = 0.001;

// Maps the zone loop's player index to the model's group: 0 gives "p1", any other value "p2".
QString group(int player)
{
    return player == 0 ? QStringLiteral("p1") : QStringLiteral("p2");
}

} // namespace

PmInputCheck::PmInputCheck(DriverContext context, QObject *igsCore, QObject *gameLibraryModel,
                           InputBindingModel *inputBindingModel, SelfTestExit &exit, QObject *parent)
    : TimedCheck(std::move(context), exit, kIntervalMs, parent)
    , m_igsCore(igsCore)
    , m_gameLibraryModel(gameLibraryModel)
    , m_model(inputBindingModel)
{
}

// Stops the timer before logging, so no later tick drives the machine after a failure; then hands
// 1 to `finish`.
void PmInputCheck::fail(const char *reason)
{
    m_timer.stop();
    qCritical().noquote() << "PM input check" << m_step << reason << (m_model ? m_model->gameId() : QString());
    finish(kCode);
}

// False when the guarded model has been destroyed, as well as when it is not yet ready.
bool PmInputCheck::modelReady() const
{
    return m_model && actions::modelReady(*m_model);
}

void PmInputCheck::step()
{
    // Every call counts, whether it waits or acts. With 400 ticks of 150 ms the whole check is
    // bounded to about 60 s, and tick 401 fails.
    if (++m_ticks > kTickLimit) {
        fail("timeout");
        return;
    }
    if (!m_model) {
        fail("input model missing");
        return;
    }
    InputBindingModel &model = *m_model;
    switch (m_step) {
    case 0:
        checkGame();
        return;
    case 1:
        if (modelReady())
            nextZone();
        return;
    case 2:
        // Waits until the save started at the end of `editPlayerTwo` has cleared `dirty`, then
        // closes the editor.
        if (!modelReady() || model.dirty())
            return;
        model.closeEditor();
        // Goes straight from 2 to 5.
        m_step = 5;
        return;
    case 5:
        // The preview is opened only once the editing session is closed and the model is idle.
        if (!actions::editingSessionClosed(model) || model.busy())
            return;
        model.openPreview(kGame);
        m_step = 6;
        return;
    case 6:
        if (!modelReady())
            return;
        model.setGroup(QStringLiteral("p2"));
        model.select(QStringLiteral("p2-blue1"));
        // The new preview must show the key saved for "p2-blue1" during step 1, which proves the
        // edit persisted.
        if (model.selectedKey() != m_editedKey) {
            fail("P2 edit not persisted");
            return;
        }
        // Restoring defaults and saving prepare step 7. That step waits for the save and expects
        // the key read before the edit.
        model.restoreDefaults();
        model.savePreview();
        m_step = 7;
        return;
    case 7:
        if (!modelReady() || model.dirty())
            return;
        if (model.selectedKey() != m_firstKey) {
            fail("restore defaults failed");
            return;
        }
        pass(QStringLiteral("PM2 six zones for both players, cabinet defaults, P2 edit/discard/save/reopen/reset PASS"),
             kCode);
        return;
    default:
        fail("unknown step");
    }
}

// Step 0: the game as the library shows it, then its input page.
void PmInputCheck::checkGame()
{
    // Waits silently while the IGS core is busy or the library does not yet return the game, so
    // the input page is asked for only once the core is idle.
    QVariantMap game;
    if (propertyFlag(m_igsCore, "busy") || !m_gameLibraryModel
        || !QMetaObject::invokeMethod(m_gameLibraryModel, "gameById", Qt::DirectConnection, Q_RETURN_ARG(QVariantMap, game),
                                      Q_ARG(QString, kGame))
        || game.isEmpty())
        return;
    const QVariantMap information = game.value(QStringLiteral("information")).toMap();
    const QVariant focal = game.value(QStringLiteral("backgroundFocalY"));
    const QString background = game.value(QStringLiteral("background")).toString();
    // The entry needs year 2006, a "perfect" rating, a background, and a focal Y within 0.001 of
    // 0.4. For example, 0.4005 passes and 0.402 fails.
    if (information.value(QStringLiteral("year")).toInt() != 2006
        || game.value(QStringLiteral("compatibilityRating")).toString() != u"perfect" || background.isEmpty()
        || !focal.isValid() || std::abs(focal.toDouble() - kFocalY) > kFocalTolerance) {
        fail("PM2 information/artwork missing");
        return;
    }
    if (present(u"--pm-managed-check")
        && (!game.value(QStringLiteral("managed")).toBool() || !background.startsWith(QLatin1String("file:")))) {
        fail("packaged offline artwork missing");
        return;
    }
    // The page is asked for once, and step 1 takes over on the next tick.
    callOnWindow(window(), "showPage", QStringLiteral("input:") + kGame);
    m_step = 1;
}

// Step 1, one zone a tick: the zone of the current player selected and shown on the diagram.
void PmInputCheck::nextZone()
{
    InputBindingModel &model = *m_model;
    const QVariantMap presentation = model.cabinetPresentation();
    // The layout is checked on every tick of step 1, before any zone is selected.
    if (presentation.value(QStringLiteral("layout")).toString() != u"pm2008") {
        fail("PM drum layout missing");
        return;
    }
    model.setGroup(group(m_player));
    // Zones come per player group from the presentation. Exactly six are required, and `m_zone`
    // indexes them from 0 to 5.
    const QVariantList zones = presentation.value(QStringLiteral("zones")).toMap().value(group(m_player)).toList();
    if (zones.size() != kZones) {
        fail("six player zones missing");
        return;
    }
    // The zone is selected even while the diagram is not yet visible; on such a tick nothing
    // advances, and the selection repeats next time.
    model.select(zones.at(m_zone).toString());
    // The input page may still be on its way in: its diagram is waited for.
    QQuickItem *diagram = item(QStringLiteral("inputCabinetDiagram"));
    if (!diagram || !diagram->isVisible())
        return;
    // The diagram counts zones from 1, so zone index 0 must show as selected zone 1.
    if (propertyNumber(diagram, "selectedZone") != m_zone + 1) {
        fail("drum diagram/action mapping");
        return;
    }
    // Only each player's first zone is captured, giving "<prefix>-p1.png" and "<prefix>-p2.png".
    if (m_zone == 0) {
        const QString prefix = value(u"--pm-input-capture");
        if (!prefix.isEmpty())
            actions::capture(window(), prefix + QLatin1Char('-') + group(m_player) + QStringLiteral(".png"));
    }
    // Takes at least twelve shown ticks: six zones for player 0, then six for player 1. The P2
    // edit runs in the same tick as the last zone.
    if (++m_zone < kZones)
        return;
    m_zone = 0;
    if (++m_player < 2)
        return;
    if (editPlayerTwo())
        m_step = 2;
}

bool PmInputCheck::editPlayerTwo()
{
    InputBindingModel &model = *m_model;
    model.setGroup(QStringLiteral("cabinet"));
    // Each of the three cabinet actions must already have a key before any edit.
    for (const char *id : {"coin", "service", "test"}) {
        model.select(QString::fromLatin1(id));
        if (model.selectedKey().isEmpty()) {
            fail("cabinet default missing");
            return false;
        }
    }
    model.setGroup(QStringLiteral("p2"));
    model.select(QStringLiteral("p2-blue1"));
    // The key before the edit, used by the discard check below and by step 7's restore check.
    m_firstKey = model.selectedKey();
    if (!model.setPhysicalKey(kEditedUsage)) {
        fail("P2 binding unavailable");
        return false;
    }
    // Kept for step 6, which compares the reopened preview with it.
    m_editedKey = model.selectedKey();
    // Discarding must bring back the first key; the same key is then set again and saved.
    model.discard();
    if (model.selectedKey() != m_firstKey) {
        fail("P2 discard failed");
        return false;
    }
    model.setPhysicalKey(kEditedUsage);
    model.savePreview();
    return true;
}

} // namespace orvanel::selftest
