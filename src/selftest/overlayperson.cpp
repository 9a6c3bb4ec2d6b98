/*
 * Plays a person driving the overlay, one turn per timer tick. Each turn first frees the frames a
 * core would composite, then reads the shown scene's "page" property and acts for the current
 * stage. The stages run strictly in order, and each advances only on a turn where its condition
 * holds; otherwise the turn returns and the next tick retries. The timer is handed to the exit's
 * track(), and the turn stops it once the last stage is reached.
 */
#include "overlayperson.h"

#include "interfaceautomation.h"
#include "overlayframes.h"
#include "selftestexit.h"

#include "gamecoreclient.h"
#include "inputbindingmodel.h"
#include "overlay_surface.h"
#include "overlaycontroller.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QWindow>

namespace orvanel::selftest {
namespace {

// The game window the overlay is asked for, as a core reports it.
constexpr quint32 kWindowWidth = 1024;
constexpr quint32 kWindowHeight = 768;
// 1000 per mille is a scale of 1.
constexpr quint32 kScaleMilli = 1000;

// m_stage is an int starting at 0, so the run begins at WaitForGame, and the order of these names
// is the order of the turns.
enum Stage { WaitForGame, OpenBindings, Save, Close, Done };

} // namespace

OverlayPerson::OverlayPerson(QObject *window, GameCoreClient *client, OverlayController *overlay,
                             InputBindingModel *model, SelfTestExit &exit, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_client(client)
    , m_overlay(overlay)
    , m_model(model)
{
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &OverlayPerson::act);
    exit.track(&m_timer);
}

void OverlayPerson::act()
{
    // Each pointer is a QPointer, so a destroyed object reads as null and the turn does nothing
    // while the timer keeps running.
    if (!m_client || !m_overlay || !m_model)
        return;
    releaseReadyOverlayFrames(m_client->surface());
    const QQuickItem *root = overlayRootItem(m_overlay);
    // With no overlay shown the page is an empty string, which matches neither "input" nor "home".
    const QString page = root ? root->property("page").toString() : QString();
    switch (m_stage) {
    case WaitForGame: {
        const auto *main = qobject_cast<const QWindow *>(m_window.data());
        // The open request waits for a running game with its window ready and the main window
        // minimised.
        if (!m_client->surface().is_open() || m_client->state() != u"Running" || !m_client->windowReady()
            || !main || !main->windowStates().testFlag(Qt::WindowMinimized))
            return;
        requestOverlayOpen(m_client->surface(), kWindowWidth, kWindowHeight, kScaleMilli);
        m_stage = OpenBindings;
        return;
    }
    case OpenBindings:
        if (page == u"input")
            m_stage = Save;
        else if (page == u"home")
            click(QStringLiteral("overlayOpenBindings"));
        return;
    case Save:
        // The stage advances only when the click lands; a missed click is retried on the next
        // turn.
        if (page == u"input" && m_model->dirty() && !m_model->busy() && click(QStringLiteral("overlaySaveBindings")))
            m_stage = Close;
        return;
    case Close:
        // A clean, idle draft here means the Save from the previous stage went through.
        if (page == u"input" && !m_model->dirty() && !m_model->busy() && click(QStringLiteral("overlayClose")))
            m_stage = Done;
        return;
    default:
        m_timer.stop();
        return;
    }
}

bool OverlayPerson::click(const QString &name) const
{
    // With no overlay window the click fails and the stage stays where it is.
    QQuickWindow *window = m_overlay->overlayWindow();
    return window && clickNamedItem(window, name);
}

} // namespace orvanel::selftest
