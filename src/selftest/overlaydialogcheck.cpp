/*
 * Walks the in-game overlay through a numbered step machine, one runStep() per tick, for three
 * cycles. Each tick first scans the overlay file's two frame slots. It latches whether a presenter
 * ever consumed a frame and keeps whether the newest frame shows pixels. Without a game it also
 * plays the core by releasing ready frames and writing the open request itself. A true runStep()
 * result calls advance(); jumps and resets set m_step directly and return false. Escape goes
 * through the event ring and is judged once the ring is drained.
 */
#include "overlaydialogcheck.h"

#include "interfaceactions.h"
#include "interfaceautomation.h"
#include "overlayframes.h"

#include "gamecoreclient.h"
#include "inputbindingmodel.h"
#include "overlaycontroller.h"
#include "overlay_surface.h"

#include <QDebug>
#include <QQuickItem>
#include <QQuickWindow>

#include <cmath>

namespace orvanel::selftest {
namespace {

namespace header = harlix::overlay_header;

// The viewport the core asks for in each cycle, in pixels, and its scale in thousandths.
struct Viewport {
    quint32 width;
    quint32 height;
    quint32 scaleMilli;
};
constexpr Viewport kViewports[] = {{768, 1024, 1000}, {640, 480, 1000}, {1280, 800, 1500}};

// The game the crosshair dialog is opened for when no game runs.
const QString kSoftwareGame = QStringLiteral("konami-viper.p9112");

constexpr quint32 kKeyEvent = 4;
constexpr quint32 kEscapeUsage = 0x29;
constexpr quint32 kPressed = 1;

// A relative comparison scaled by the larger magnitude, never below 1. With tolerance 1e-12,
// near(1024, 1024.5) fails because the limit is about 1.0e-9, while near(0, 1e-13) holds.
bool near(double a, double b, double tolerance)
{
    return std::abs(a - b) <= tolerance * std::max({1.0, std::abs(a), std::abs(b)});
}

bool sameSize(const QQuickItem *a, const QQuickItem *b, double tolerance)
{
    return a && b && near(a->width(), b->width(), tolerance) && near(a->height(), b->height(), tolerance);
}

} // namespace

OverlayDialogCheck::OverlayDialogCheck(DriverContext context, OverlayFixture fixture, OverlayController *overlay,
                                       InputBindingModel *inputBindingModel, SelfTestExit &exit, QObject *parent)
    : CrosshairScenario(std::move(context), {StepReporter::OverlayDialog, false}, exit, parent)
    , m_fixture(std::move(fixture))
    , m_overlay(overlay)
    , m_model(inputBindingModel)
    , m_game(value(u"--overlay-dialog-game"))
{
}

QVariantList OverlayDialogCheck::failureDetails() const
{
    // The client's error goes with any failure report, or an empty string when there is no client.
    return {m_fixture.client ? m_fixture.client->error() : QString()};
}

void OverlayDialogCheck::step()
{
    if (++m_ticks > kTickLimit) {
        fail(QStringLiteral("timeout"));
        return;
    }
    GameCoreClient *client = m_fixture.client;
    if (!client || !m_overlay || !m_model) {
        fail(QStringLiteral("overlay fixture missing"));
        return;
    }
    if (native()) {
        // The game starts once, after the client is idle; later ticks only watch for a runtime
        // error.
        if (!m_started) {
            if (client->busy())
                return;
            if (!client->start(m_game)) {
                fail(QStringLiteral("native start"));
                return;
            }
            m_started = true;
        } else if (!client->error().isEmpty()) {
            fail(QStringLiteral("native runtime error"));
            return;
        }
    }
    harlix::overlay_surface &surface = client->surface();
    // Until the overlay file is open there is nothing to scan or drive, so the step waits.
    if (!surface.is_open())
        return;
    const OverlayFrames frames = scanOverlayFrames(surface);
    // consumed stays set across ticks and cycles, while nonBlank reflects only the newest frame of
    // this tick.
    m_consumed = m_consumed || frames.consumed;
    m_nonBlank = frames.nonBlank;
    // Without a core, ready slots are freed here as a presenter would free them.
    if (!native())
        releaseReadyOverlayFrames(surface);
    if (runStep())
        advance();
}

bool OverlayDialogCheck::runStep()
{
    GameCoreClient &client = *m_fixture.client;
    harlix::overlay_surface &surface = client.surface();
    QObject *root = overlayRoot();
    switch (m_step) {
    case 0:
        if (!native()) {
            requestOverlay();
            return true;
        }
        // Native cycles wait for the running game's window and 60 source frames, then for the core
        // to set the request flag. The wait is logged once per cycle with the core's process id.
        if (client.state() != u"Running" || !client.windowReady() || client.sourceFrames() < kReadyFrames)
            return false;
        if (!m_waitLogged) {
            qInfo().noquote() << "Overlay dialog waiting F10" << m_cycle << client.coreProcessId();
            m_waitLogged = true;
        }
        return surface.load(header::overlay_requested) != 0;
    case 1:
        if (!m_overlay->active() || !root)
            return false;
        actions::invoke(root, "open", {QStringLiteral("input")});
        return true;
    case 2: {
        if (!m_model->available())
            return false;
        // The editor makes its aim dialog when it is first asked for; until the page has loaded
        // there is no editor to ask.
        QObject *editor = overlayObject(QStringLiteral("inputBindingEditor"));
        if (!editor)
            return false;
        // The group is set before the aim dialog is sought; an existing aim dialog is reused,
        // otherwise the editor's aimSettingsDialog method supplies one.
        m_model->setGroup(QStringLiteral("p1"));
        QObject *aim = overlayObject(QStringLiteral("aimSettingsDialog"));
        if (!aim)
            aim = actions::invoke(editor, "aimSettingsDialog").value_or(QVariant()).value<QObject *>();
        if (!aim)
            return fail(QStringLiteral("missing aim dialog"));
        actions::invoke(aim, native() ? "begin" : "open");
        return true;
    }
    case 3: {
        QObject *aim = overlayObject(QStringLiteral("aimSettingsDialog"));
        if (!geometryHolds(aim))
            return fail(QStringLiteral("aim geometry or blank render"));
        QQuickWindow *window = m_overlay->overlayWindow();
        qInfo().noquote() << "Overlay popup focus" << aim->property("activeFocus").toBool()
                          << (window ? window->activeFocusItem() : nullptr);
        overlayCapture(QStringLiteral("aim"));
        sendEscape();
        return true;
    }
    case 4: {
        QObject *aim = overlayObject(QStringLiteral("aimSettingsDialog"));
        // The overlay takes the ring's events on its own timer; judge Escape once it has.
        if (!overlayEventsDelivered(surface))
            return false;
        // The overlay must still be active and the aim dialog must exist but be hidden: Escape
        // closed that popup and nothing below it.
        if (!m_overlay->active() || !aim || propertyFlag(aim, "visible"))
            return fail(QStringLiteral("Escape did not close only aim popup"));
        QObject *crosshairs = overlayObject(QStringLiteral("gameCrosshairDialog"));
        if (!crosshairs)
            return fail(QStringLiteral("gameCrosshairDialog missing"));
        actions::invoke(crosshairs, "begin", {native() ? m_game : kSoftwareGame, 2, 1});
        return true;
    }
    case 5:
        if (!geometryHolds(overlayObject(QStringLiteral("gameCrosshairDialog"))))
            return fail(QStringLiteral("crosshair geometry or blank render"));
        overlayCapture(QStringLiteral("crosshair"));
        // A click that cannot be made turns into the result of fail().
        return overlayClick(QStringLiteral("crosshairTemplateChoice")) || fail(QStringLiteral("template menu"));
    case 6: {
        QQuickWindow *window = m_overlay->overlayWindow();
        QQuickItem *choice =
            window ? findNamedItem(window->contentItem(), QStringLiteral("crosshairTemplateChoice")) : nullptr;
        if (!choice)
            return fail(QStringLiteral("crosshairTemplateChoice missing"));
        const auto *menu = choice->property("popup").value<QObject *>();
        // The template menu is the choice item's popup property; it must be visible and the latest
        // frame must show pixels.
        if (!propertyFlag(menu, "visible") || !m_nonBlank)
            return fail(QStringLiteral("nested menu invisible"));
        overlayCapture(QStringLiteral("menu"));
        sendEscape();
        return true;
    }
    case 7: {
        if (!overlayEventsDelivered(surface))
            return false;
        // After the menu's Escape the crosshair dialog must still hold its geometry, which shows
        // the key reached only the menu.
        if (!geometryHolds(overlayObject(QStringLiteral("gameCrosshairDialog"))))
            return fail(QStringLiteral("menu Escape closed parent"));
        QQuickWindow *window = m_overlay->overlayWindow();
        const QQuickItem *entry =
            window ? findNamedItem(window->contentItem(), QStringLiteral("openSaveCrosshairTemplate")) : nullptr;
        if (!entry || !entry->isEnabled() || !overlayClick(QStringLiteral("openSaveCrosshairTemplate")))
            return fail(QStringLiteral("nested modal entry"));
        return true;
    }
    case 8:
        // The save dialog of the crosshair dialog begun above: the overlay holds more than one
        // crosshair dialog, each with a save dialog of its own.
        if (!geometryHolds(findDescendant(overlayObject(QStringLiteral("gameCrosshairDialog")),
                                          QStringLiteral("saveCrosshairTemplateDialog"))))
            return fail(QStringLiteral("nested modal geometry"));
        overlayCapture(QStringLiteral("nested"));
        // With kCycles at 3, cycles 0 and 1 close the overlay here and reopen it, while cycle 2
        // ends the run with the dialogs still open.
        if (m_cycle < kCycles - 1) {
            m_overlay->close();
            return true;
        }
        if (!native()) {
            pass(QStringLiteral("Overlay dialogs PASS: geometry, Escape, nested menus/modals, software pixels and "
                                "shutdown with open popups"),
                 kCode);
            return false;
        }
        // A native pass needs a slot seen free with a nonzero frame number at some tick; otherwise
        // the presenter never took a frame.
        if (!m_consumed)
            return fail(QStringLiteral("native presenter did not consume overlay"));
        client.stop();
        // Skips the cycle reset and goes straight to waiting for the game to stop.
        m_step = 10;
        return false;
    case 9:
        if (m_overlay->active())
            return false;
        // A new cycle changes the viewport in software runs and the reported phase; m_waitLogged
        // is cleared so the next wait logs again.
        ++m_cycle;
        setReportedPhase(m_cycle);
        m_waitLogged = false;
        m_step = 0;
        return false;
    case 10:
        // Both the game and the overlay must be inactive, and a stop that left an error fails.
        if (client.active() || m_overlay->active())
            return false;
        if (!client.error().isEmpty())
            return fail(QStringLiteral("native stop"));
        pass(QStringLiteral("Native overlay dialogs PASS: ") + m_game
                 + QStringLiteral(" geometry, nested popups, repeated close/reopen, consumed frames and game stop "
                                  "with open dialogs"),
             kCode);
        return false;
    default:
        return false;
    }
}

void OverlayDialogCheck::requestOverlay()
{
    // A core shows its overlay in front, with the keyboard.
    const Viewport &viewport = kViewports[m_cycle % kCycles];
    // Cycle 0 asks for 768x1024 at scale 1000, cycle 1 for 640x480 at 1000 and cycle 2 for
    // 1280x800 at 1500; the modulo keeps any cycle in range.
    requestOverlayOpen(m_fixture.client->surface(), viewport.width, viewport.height, viewport.scaleMilli);
}

void OverlayDialogCheck::sendEscape()
{
    harlix::overlay_surface &surface = m_fixture.client->surface();
    harlix::overlay_event key;
    key.kind = kKeyEvent;
    key.code = kEscapeUsage;
    key.flags = kPressed;
    // Two events are pushed, pressed and then released, differing only in their flags.
    surface.push(key);
    key.flags = 0;
    surface.push(key);
}

bool OverlayDialogCheck::geometryHolds(QObject *popup) const
{
    QQuickWindow *window = m_overlay->overlayWindow();
    auto *root = qobject_cast<QQuickItem *>(overlayRoot());
    // A blank newest frame fails every geometry check, so a popup must both fit and render.
    if (!popup || !window || !root || !propertyFlag(popup, "visible") || !m_nonBlank)
        return false;
    const QQuickItem *content = window->contentItem();
    const auto *parent = popup->property("parent").value<QQuickItem *>();
    const auto *popupContent = popup->property("contentItem").value<QQuickItem *>();
    // The window's content, the overlay root and the popup's parent must all be the same size, and
    // the popup's content must live in the overlay window.
    if (!sameSize(content, root, kTolerance) || !sameSize(content, parent, kTolerance) || !popupContent
        || popupContent->window() != window)
        return false;
    const double width = popup->property("width").toDouble();
    const double height = popup->property("height").toDouble();
    // Each side must be larger than 100 and no larger than the content. For example, 640x480
    // content admits a 400x300 popup but not a 700x300 one.
    return width > 100 && width <= content->width() && height > 100 && height <= content->height();
}

QObject *OverlayDialogCheck::overlayRoot() const
{
    return overlayRootItem(m_overlay);
}

QObject *OverlayDialogCheck::overlayObject(const QString &name) const
{
    QObject *root = overlayRoot();
    return root ? findDescendant(root, name) : nullptr;
}

bool OverlayDialogCheck::overlayClick(const QString &name) const
{
    QQuickWindow *window = m_overlay->overlayWindow();
    // Release is sent only after the press succeeded, and both must succeed.
    return window && scrollAndClickItem(window, name, int(PointerMode::Press))
           && scrollAndClickItem(window, name, int(PointerMode::Release));
}

void OverlayDialogCheck::overlayCapture(const QString &name) const
{
    const QString prefix = value(u"--overlay-dialog-capture");
    // An image that cannot be saved does not fail the run.
    if (!prefix.isEmpty() && !m_overlay->lastFrame.isNull())
        m_overlay->lastFrame.save(prefix + QString::number(m_cycle) + QLatin1Char('-') + name
                                  + QStringLiteral(".png"));
}

} // namespace orvanel::selftest
