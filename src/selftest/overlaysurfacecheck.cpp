/*
 * Plays a core's side of a fixture's overlay file and walks numbered steps over m_step, one per
 * tick at most. Each tick checks the tick limit and the fixture, and releases ready frames. It
 * then handles any outstanding viewport request before running the current step, and runStep
 * returning true advances it. request() sets m_requested, step() waits until viewportTaken()
 * matches it and then clears it. So the step after a request runs only once the overlay has laid
 * out that viewport. m_waited counts the ticks spent waiting in settled() and is reset on every
 * advance or on a taken viewport.
 */
#include "overlaysurfacecheck.h"

#include "interfaceactions.h"
#include "interfaceautomation.h"
#include "overlayframes.h"
#include "stepfailurereporter.h"

#include "gamecoreclient.h"
#include "inputbindingmodel.h"
#include "overlaycontroller.h"
#include "overlay_surface.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace orvanel::selftest {
namespace {

namespace header = harlix::overlay_header;

constexpr quint32 kKeyEvent = 4;
// Written into an overlay_event's kind and flags for a key press.
constexpr quint32 kPressed = 1;
// Keyboard usages: Y, which the preview editor learns as "Y", and Escape.
constexpr quint32 kLearnedUsage = 28;
constexpr quint32 kEscapeUsage = 41;

} // namespace

OverlaySurfaceCheck::OverlaySurfaceCheck(DriverContext context, OverlayFixture fixture, OverlayController *overlay,
                                         InputBindingModel *inputBindingModel, SelfTestExit &exit, QObject *parent)
    : TimedCheck(std::move(context), exit, kIntervalMs, parent)
    , m_fixture(std::move(fixture))
    , m_overlay(overlay)
    , m_model(inputBindingModel)
{
}

bool OverlaySurfaceCheck::fail(const QString &reason)
{
    // This reporter leaves the timer running until the event loop ends; the finished exit keeps
    // later ticks from stepping.
    reportStepFailure(StepReporter::OverlaySurface, {m_step, 0, reason, {}}, timer(), m_exit);
    // Always false, so that "return fail(...)" in runStep keeps the step from advancing.
    return false;
}

void OverlaySurfaceCheck::step()
{
    // Incremented before the comparison, so the 161st tick fails.
    if (++m_ticks > kTickLimit) {
        fail(QStringLiteral("timeout"));
        return;
    }
    if (!m_fixture.client || !m_fixture.client->surface().is_open() || !m_overlay || !m_model) {
        fail(QStringLiteral("overlay fixture missing"));
        return;
    }
    releaseReadyOverlayFrames(m_fixture.client->surface());
    // While a request is outstanding, runStep is not called at all.
    if (m_requested.isValid()) {
        if (!settled(viewportTaken(), QStringLiteral("viewport %1x%2 not taken")
                                          .arg(m_requested.width())
                                          .arg(m_requested.height())))
            return;
        // Cleared once taken, so that the next step runs on this same tick.
        m_requested = QSize();
        m_waited = 0;
    }
    if (runStep()) {
        ++m_step;
        m_waited = 0;
    }
}

bool OverlaySurfaceCheck::settled(bool condition, const QString &reason)
{
    if (condition)
        return true;
    // With a kSettleTicks of 20, unmet ticks 1 to 19 return false and the 20th fails, about 3.6 s
    // at 180 ms a tick.
    if (++m_waited < kSettleTicks)
        return false;
    return fail(reason);
}

bool OverlaySurfaceCheck::runStep()
{
    InputBindingModel &model = *m_model;
    switch (m_step) {
    case 0: {
        QObject *root = overlayRootItem(m_overlay);
        // Waits, bounded only by the tick limit, for the overlay to be shown with a scene.
        if (!m_overlay->active() || !root)
            return false;
        actions::invoke(root, "open", {QStringLiteral("input")});
        return true;
    }
    case 1: {
        if (!model.available())
            return fail(QStringLiteral("input component unavailable"));
        model.setGroup(QStringLiteral("p1"));
        const QVariantList rows = model.rows();
        // The first row's id is selected, or an empty id when the group has no rows.
        model.select(rows.isEmpty() ? QString() : rows.first().toMap().value(QStringLiteral("id")).toString());
        // Learning is started here so that the Y pushed in the next step is learned into the
        // draft.
        model.beginLearning();
        return true;
    }
    case 2:
        pushKey(kLearnedUsage);
        return true;
    case 3:
        // Waits until the overlay has read the whole ring, since the key's effect shows only after
        // that.
        if (!overlayEventsDelivered(m_fixture.client->surface()))
            return false;
        if (!model.dirty())
            return fail(QStringLiteral("forwarded key did not edit shared draft"));
        captureOverlayFrame(m_overlay, QStringLiteral("512.png"));
        // A viewport smaller than the page; the next step runs only after the overlay has taken
        // it.
        request(320, 240);
        return true;
    case 4:
        if (!model.dirty())
            return fail(QStringLiteral("tiny window lost draft"));
        actions::invoke(overlayRootItem(m_overlay), "requestClose");
        return true;
    case 5:
        // The close request made in the tiny viewport must leave the overlay shown with the draft
        // intact.
        if (!m_overlay->active() || !model.dirty())
            return fail(QStringLiteral("tiny close discarded draft"));
        request(640, 480);
        return true;
    case 6: {
        if (!model.dirty())
            return fail(QStringLiteral("resize lost draft"));
        captureOverlayFrame(m_overlay, QStringLiteral("640.png"));
        QQuickWindow *window = m_overlay->overlayWindow();
        // Only the press is sent here; the release follows on the next step, a tick later.
        if (!window || !scrollAndClickItem(window, QStringLiteral("overlaySaveBindings"), int(PointerMode::Press)))
            return fail(QStringLiteral("Save not reachable"));
        return true;
    }
    case 7:
        // Whether the release found the button does not matter; the next step judges the save.
        scrollAndClickItem(m_overlay->overlayWindow(), QStringLiteral("overlaySaveBindings"), int(PointerMode::Release));
        return true;
    case 8:
        // The save may take several ticks, up to kSettleTicks.
        if (!settled(!model.dirty(), QStringLiteral("Save did not acknowledge draft")))
            return false;
        request(1280, 800, 1250);
        return true;
    case 9:
        captureOverlayFrame(m_overlay, QStringLiteral("1280.png"));
        // Captured only now, after the 1280×800 viewport has been taken in step().
        request(3840, 2160, 1000);
        return true;
    case 10:
        if (!frameIs({1100, 800}))
            return fail(QStringLiteral("4K panel was rescaled"));
        request(2560, 1440, 1500);
        return true;
    case 11:
        // 1650×1200 is 1.5 times the 1100×800 expected at a scale of 1000.
        if (!frameIs({1650, 1200}))
            return fail(QStringLiteral("150% panel lost native pixels"));
        request(1920, 1080, 2000);
        return true;
    case 12:
        if (!frameIs({2200, 1600}))
            return fail(QStringLiteral("200% panel lost native pixels"));
        captureOverlayFrame(m_overlay, QStringLiteral("4k-200.png"));
        request(960, 540, 4000);
        return true;
    case 13:
        if (!frameIs({3840, 2160}))
            return fail(QStringLiteral("400% compact panel lost native pixels"));
        // No scale is given, so the 4000 written in the step before stays, and this strip and the
        // next are checked at 400 %.
        request(3200, 400);
        return true;
    case 14:
        if (!frameIs({4400, 1600}))
            return fail(QStringLiteral("Ultrawide panel capacity"));
        request(400, 3200);
        return true;
    case 15:
        if (!frameIs({1600, 3200}))
            return fail(QStringLiteral("Portrait panel capacity"));
        pushKey(kEscapeUsage);
        return true;
    case 16:
        if (m_overlay->active())
            return false;
        // The overlay has closed; the open flag must also be back at 0 in the header.
        if (m_fixture.client->surface().load(header::overlay_requested) != 0)
            return fail(QStringLiteral("surface capture not released"));
        pass(QStringLiteral("Shared QML surface 512/640/1280/4K at 100/150/200/400%, forwarded keyboard, draft "
                            "preservation and Save PASS"),
             kCode);
        // False, so that m_step stays at 16 after the pass.
        return false;
    default:
        return false;
    }
}

void OverlaySurfaceCheck::request(quint32 width, quint32 height, std::optional<quint32> scaleMilli)
{
    harlix::overlay_surface &surface = m_fixture.client->surface();
    // Set before the header is written, so that the next tick waits until this viewport is taken.
    m_requested = QSize(int(width), int(height));
    surface.store(header::surface_width, width);
    surface.store(header::surface_height, height);
    if (scaleMilli)
        surface.store(header::scale_milli, *scaleMilli);
}

void OverlaySurfaceCheck::pushKey(quint32 usage)
{
    harlix::overlay_event key;
    key.kind = kKeyEvent;
    key.code = usage;
    key.flags = kPressed;
    m_fixture.client->surface().push(key);
}

bool OverlaySurfaceCheck::viewportTaken() const
{
    // The controller sets these as it lays the scene out for a new viewport, and renders that
    // frame on the same turn.
    const QObject *root = overlayRootItem(m_overlay);
    return root && root->property("viewportWidth").toInt() == m_requested.width()
           && root->property("viewportHeight").toInt() == m_requested.height();
}

bool OverlaySurfaceCheck::frameIs(QSize size) const
{
    // Compares the size of the overlay's last frame only, not its content.
    return m_overlay->lastFrame.size() == size;
}

} // namespace orvanel::selftest
