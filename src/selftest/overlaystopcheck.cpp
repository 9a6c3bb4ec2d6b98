/*
 * Walks the overlay's quit sequence as a numbered state machine over m_step, one case per tick.
 * Each case waits by returning unchanged, fails, or performs one action and advances. Every tick
 * first counts against a tick limit and releases ready overlay frames, so the check also plays the
 * core's side of the overlay file. Open requests are written straight into the surface header.
 * fail() logs and finishes with 1.
 */
#include "overlaystopcheck.h"

#include "interfaceautomation.h"
#include "overlayframes.h"

#include "gamecoreclient.h"
#include "overlaycontroller.h"
#include "overlay_surface.h"

#include <QDebug>
#include <QFileInfo>
#include <QQuickItem>
#include <QQuickWindow>


namespace orvanel::selftest {
namespace {

namespace header = harlix::overlay_header;

constexpr quint32 kRequestWidth = 640;
// No scale is written with these sizes, so the header keeps whatever scale it already holds.
constexpr quint32 kRequestHeight = 480;

// A stop, polite or forced, that the client reports as an ordinary end.
bool stoppedCleanly(const GameCoreClient &client)
{
    // A kill that the client reports with an error text fails this test, even when the state is
    // "Stopped".
    return client.state() == u"Stopped" && client.error().isEmpty();
}

} // namespace

OverlayStopCheck::OverlayStopCheck(DriverContext context, OverlayStopFixture fixture, OverlayController *overlay,
                                   SelfTestExit &exit, QObject *parent)
    : TimedCheck(std::move(context), exit, kIntervalMs, parent)
    , m_fixture(std::move(fixture))
    , m_overlay(overlay)
{
}

void OverlayStopCheck::fail(const QString &reason)
{
    qCritical().noquote() << "Overlay stop regression" << m_step << reason;
    finish(1);
}

bool OverlayStopCheck::overlayActive() const
{
    return m_overlay && m_overlay->active();
}

bool OverlayStopCheck::gameEnded() const
{
    // Both must hold: a core that has exited while the overlay is still shown does not count as
    // ended yet.
    return !m_fixture.client->processRunning() && !overlayActive();
}

void OverlayStopCheck::requestOverlay()
{
    harlix::overlay_surface &surface = m_fixture.client->surface();
    // When the surface is closed nothing is written, but the caller still advances, and the step
    // after it waits for the overlay until the tick limit runs out.
    if (!surface.is_open())
        return;
    surface.store(header::surface_width, kRequestWidth);
    surface.store(header::surface_height, kRequestHeight);
    surface.store(header::overlay_generation, surface.load(header::overlay_generation) + 1);
    // The open flag is written last, after the size and the bumped generation, the order the
    // header describes for a core's request.
    surface.store(header::overlay_requested, 1);
}

void OverlayStopCheck::capture(const QString &name) const
{
    captureOverlayFrame(m_overlay, name + QStringLiteral(".png"));
}

bool OverlayStopCheck::clickOverlay(const QString &name) const
{
    QQuickWindow *window = m_overlay ? m_overlay->overlayWindow() : nullptr;
    return window && clickNamedItem(window, name);
}

void OverlayStopCheck::step()
{
    GameCoreClient *client = m_fixture.client;
    if (!client || !m_overlay)
        return fail(QStringLiteral("no game core client or overlay"));
    const bool namedCore = !m_fixture.core.isEmpty();
    // The count is incremented before the comparison, so without a named core the 241st tick
    // fails; with a named core it is the 4001st.
    if (++m_count > (namedCore ? kNamedCoreTickLimit : kTickLimit))
        return fail(QStringLiteral("timeout"));
    if (m_fixture.client)
        releaseReadyOverlayFrames(m_fixture.client->surface());

    // Read once per tick, so every case below sees the state as it was when the tick began.
    const bool running = client->state() == u"Running";
    switch (m_step) {
    case 0:
        // A named core must also report a ready window and at least 120 source frames.
        if (!running || (namedCore && (!client->windowReady() || client->sourceFrames() < kReadyFrames)))
            return;
        requestOverlay();
        m_step = 1;
        return;
    case 1:
        // At least one rendered frame is required, so that the capture has an image to save.
        if (!overlayActive() || m_overlay->framesRendered == 0)
            return;
        capture(QStringLiteral("quit"));
        if (!clickOverlay(QStringLiteral("overlayClose")))
            return fail(QStringLiteral("close unreachable"));
        m_step = 2;
        return;
    case 2:
        if (overlayActive())
            return;
        // Closing the overlay must leave the game running, with no stop requested.
        if (!running || client->stopRequested())
            return fail(QStringLiteral("close stopped game"));
        requestOverlay();
        if (namedCore)
            qInfo().noquote() << "Overlay owned core ready for pause" << client->coreProcessId();
        m_step = 3;
        return;
    case 3:
        // A named core also waits for the fixture's paused file to exist.
        if (!overlayActive() || (namedCore && !QFileInfo::exists(m_fixture.paused)))
            return;
        if (!clickOverlay(QStringLiteral("overlayStop")))
            return fail(QStringLiteral("quit unreachable"));
        m_step = 4;
        return;
    case 4:
        // Right after Quit, the overlay must still be shown, a stop must be requested, and no
        // force may be offered or taken yet.
        if (!overlayActive() || !client->stopRequested() || client->forceStopAvailable() || client->forceStop())
            return fail(QStringLiteral("early force or closed overlay"));
        capture(QStringLiteral("quitting"));
        m_step = 5;
        return;
    case 5:
        // This waits without any limit of its own for the force to be offered; only the tick limit
        // bounds it.
        if (client->forceStopAvailable())
            m_step = 6;
        return;
    case 6: {
        if (!overlayActive() || !client->processRunning())
            return fail(QStringLiteral("automatically killed game"));
        QQuickWindow *window = m_overlay->overlayWindow();
        QQuickItem *stop = window ? findNamedItem(window->contentItem(), QStringLiteral("overlayStop")) : nullptr;
        // Kill is the same "overlayStop" item; it counts as offered only when its forceReady
        // property is true and the item is enabled.
        if (!stop || !stop->property("forceReady").toBool() || !stop->isEnabled())
            return fail(QStringLiteral("Kill not enabled"));
        capture(QStringLiteral("kill"));
        if (!clickOverlay(QStringLiteral("overlayClose")))
            return fail(QStringLiteral("close while stopping"));
        m_step = 7;
        return;
    }
    case 7:
        if (overlayActive())
            return;
        // Closing the overlay while the game is stopping must keep the force offer.
        if (!client->forceStopAvailable())
            return fail(QStringLiteral("close reset timeout"));
        requestOverlay();
        m_step = 8;
        return;
    case 8:
        if (!overlayActive())
            return;
        if (!clickOverlay(QStringLiteral("overlayStop")))
            return fail(QStringLiteral("kill unreachable"));
        m_step = 9;
        return;
    case 9:
        if (!gameEnded())
            return;
        if (!stoppedCleanly(*client))
            return fail(QStringLiteral("forced stop reported crash"));
        // The restarted core sees the ordinary stop.
        qputenv("ORVANEL_STOP_FIXTURE", "fast");
        if (!client->start(m_fixture.game))
            return fail(QStringLiteral("restart failed"));
        m_step = 10;
        return;
    case 10:
        if (!running)
            return;
        // A fresh run must not inherit the stop request or the force offer of the killed run.
        if (client->stopRequested() || client->forceStopAvailable())
            return fail(QStringLiteral("stale force state"));
        requestOverlay();
        m_step = 11;
        return;
    case 11:
        if (!overlayActive())
            return;
        if (!clickOverlay(QStringLiteral("overlayStop")))
            return fail(QStringLiteral("normal quit unreachable"));
        m_step = 12;
        return;
    case 12:
        if (!gameEnded())
            return;
        if (!stoppedCleanly(*client))
            return fail(QStringLiteral("normal quit failed"));
        pass(QStringLiteral("Overlay Quit / 1s explicit Kill / right close / reopen / clean restart PASS"), 1);
        return;
    default:
        return;
    }
}

} // namespace orvanel::selftest
