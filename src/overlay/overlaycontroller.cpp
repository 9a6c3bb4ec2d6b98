/*
 * Drives the overlay from a timer tick that visits both clients in turn. For each client it writes
 * a heartbeat into that client's open surface, then decides whether the client's request starts,
 * keeps or ends the overlay. For the client holding the overlay it sizes the scene to the
 * viewport, hands over focus, drains a bounded batch of ring events, answers a new close serial,
 * renders when a scene signal marked it dirty, and copies the pending frame into a free slot.
 * activeCore, generation and closeSerial are shared state that deactivate and releaseView reset,
 * so a later request builds a fresh scene from scratch.
 */
#include "overlaycontroller.h"

#include "overlayscene.h"

#include "inputeditor/inputbindingmodel.h"
#include "session/gamecoreclient.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QQuickItem>
#include <QQuickRenderControl>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace orvanel {

Q_LOGGING_CATEGORY(lcOverlay, "orvanel.overlay")

namespace {

namespace header = harlix::overlay_header;
namespace layout = harlix::overlay_layout;

namespace frameWord = harlix::overlay_frame_word;

// Caps each viewport dimension read from the surface before it reaches the scene and the panel
// arithmetic.
constexpr quint32 kMaxViewport = 16384;
constexpr int kMaxFrameWidth = 4608; // with the height below, exactly a slot's pixel room
constexpr int kMaxFrameHeight = 3200;
// Bounds the events taken from one ring per tick, so a flooding core cannot hold the GUI thread;
// the rest stay in the ring for the next tick.
constexpr int kEventsPerTick = 512;

bool tracing()
{
    // Read on every call, not cached; the variable only has to be set, and any value counts.
    return qEnvironmentVariableIsSet("ORVANEL_OVERLAY_TRACE");
}

} // namespace

OverlayController::OverlayController(QQmlEngine *engine, InputBindingModel *inputBindingModel, GameCoreClient *igsCore,
                                     GameCoreClient *viperCore, QObject *parent)
    : QObject(parent)
    , engine(engine)
    , inputBindingModel(inputBindingModel)
    , igsCore(igsCore)
    , viperCore(viperCore)
{
    // The timer starts in the constructor, so polling begins at once; tests call setTicking(false)
    // and drive tick by hand.
    timer.setInterval(16);
    connect(&timer, &QTimer::timeout, this, &OverlayController::tick);
    timer.start();
}

OverlayController::~OverlayController()
{
    // deactivate also writes a zero request into the active client's open surface, so the core
    // does not see the overlay as still requested.
    deactivate();
}

QObject *OverlayController::gameCore() const
{
    return activeCore;
}

QString OverlayController::gameId() const
{
    if (!activeCore)
        return {};
    // The test client reports the id the self-test set, since it may have no running game to name
    // one; an empty testGameId falls back to the core's own id.
    if (activeCore == testCore && !testGameId.isEmpty())
        return testGameId;
    return activeCore->gameId();
}

void OverlayController::setTicking(bool on)
{
    if (on)
        timer.start();
    else
        timer.stop();
}

void OverlayController::close()
{
    closeRequested = true;
}

void OverlayController::stopGame()
{
    if (!activeCore)
        return;
    // A forced stop wins once it is offered; otherwise stop is asked for only while no stop
    // request is pending.
    if (activeCore->forceStopAvailable())
        activeCore->forceStop();
    else if (!activeCore->stopRequested())
        activeCore->stop();
}

QQuickWindow *OverlayController::overlayWindow() const
{
    return scene ? scene->window() : nullptr;
}

void OverlayController::openForTest(int width, int height)
{
    if (!testCore || !testCore->surface().is_open())
        return;
    harlix::overlay_surface &surface = testCore->surface();
    surface.store(header::surface_width, quint32(width));
    surface.store(header::surface_height, quint32(height));
    // If this client's overlay is already shown, the bumped generation no longer matches the
    // stored one, so the next tick marks a close and deactivate then clears this request.
    surface.store(header::overlay_generation, surface.load(header::overlay_generation) + 1);
    surface.store(header::overlay_requested, 1);
}

void OverlayController::tick()
{
    try {
        // A pending close runs before the clients are visited; deactivate zeroes the closing
        // client's request, so only the other client can start an overlay in the same tick.
        if (closeRequested)
            deactivate();
        // If both clients ask in the same tick, igsCore takes the overlay first and viperCore's
        // request is then cleared as the losing one.
        for (GameCoreClient *client : {igsCore, viperCore}) {
            if (client)
                tickClient(client);
        }
    } catch (const std::exception &failure) {
        // The size and storage failures thrown by prepareTarget and publishFrame end the overlay
        // here.
        qCWarning(lcOverlay).noquote() << "Game overlay:" << QString::fromUtf8(failure.what());
        deactivate();
    }
}

void OverlayController::tickClient(GameCoreClient *client)
{
    harlix::overlay_surface &surface = client->surface();
    if (!surface.is_open())
        return;
    // The core's sign that the front end is alive: the monotonic clock in milliseconds, wrapping.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits of the count, so the value wraps about every 49.7 days.
    surface.store(header::heartbeat_ms, quint32(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));

    // A client whose game is not running loses its request; only the test client is exempt, since
    // it needs no game.
    if (client != testCore && !client->active()) {
        surface.store(header::overlay_requested, 0);
        if (client == activeCore)
            deactivate();
        return;
    }
    // The core has withdrawn its request, so an overlay it holds ends now.
    if (surface.load(header::overlay_requested) == 0) {
        if (client == activeCore)
            deactivate();
        return;
    }
    if (activeCore && activeCore != client) {
        // The other client holds the overlay.
        surface.store(header::overlay_requested, 0);
        return;
    }
    const quint32 width = surface.load(header::surface_width);
    const quint32 height = surface.load(header::surface_height);
    if (width == 0 || height == 0)
        return; // the request waits for a viewport

    // First tick of a new overlay: generation and close serial are taken as they stand, so only
    // later changes count, and focus 0 makes any nonzero input_focus word a handover below.
    if (!activeCore) {
        activeCore = client;
        generation = surface.load(header::overlay_generation);
        closeSerial = surface.load(header::close_serial);
        focus = 0;
        errorText.clear();
        initialize();
        emit changed();
    }
    // A new generation means the core asked afresh, and a nonzero overflow word means ring events
    // were lost; either way the overlay is closed on the next tick.
    if (surface.load(header::overlay_generation) != generation || surface.load(header::event_overflow) != 0) {
        closeRequested = true;
        return;
    }
    // scale_milli is in thousandths: a word of 1500 gives a scale of 1.5.
    prepareTarget(std::min(width, kMaxViewport), std::min(height, kMaxViewport),
                  double(surface.load(header::scale_milli)) / 1000.0);

    if (const quint32 focusWord = surface.load(header::input_focus); focusWord != focus)
        handOverFocus(focusWord);

    harlix::overlay_event event;
    for (int popped = 0; popped < kEventsPerTick && surface.pop(event);) {
        ++popped;
        // Events stamped with another generation belong to an earlier request; they are popped but
        // dropped.
        if (event.generation == generation)
            injectInput(event);
        // The scene's handlers run inside sendEvent and may end the overlay, so activeCore is
        // checked after each event; after a close request the remaining events stay in the ring.
        if (!activeCore)
            return;
        if (closeRequested)
            break;
    }
    if (!activeCore)
        return;

    if (const quint32 serial = surface.load(header::close_serial); serial != closeSerial) {
        closeSerial = serial;
        // A changed close serial leaves it to the panel's requestClose to decide how to close; the
        // call runs directly on this thread, so activeCore is checked again after it.
        QMetaObject::invokeMethod(scene->root(), "requestClose");
    }
    if (!activeCore)
        return;
    if (needsRender)
        render();
    // Called every tick: it returns at once without a pending frame, and a frame that found both
    // slots taken is tried again on the next tick.
    publishFrame();
}

void OverlayController::initialize()
{
    scene = std::make_unique<OverlayScene>(engine, sceneUrl, this);
    // Both signals only mark the scene dirty, so however often they fire, a tick renders at most
    // once.
    connect(scene->renderControl(), &QQuickRenderControl::renderRequested, this, [this] { needsRender = true; });
    connect(scene->renderControl(), &QQuickRenderControl::sceneChanged, this, [this] { needsRender = true; });
    needsRender = true;
}

void OverlayController::prepareTarget(quint32 width, quint32 height, double scale)
{
    viewport = QSize(int(width), int(height));
    QQuickItem *root = scene->root();
    root->setProperty("viewportWidth", int(width));
    root->setProperty("viewportHeight", int(height));
    const QString page = root->property("page").toString();

    // The panel in scene units: the compact home panel, else the full panel with a margin where
    // the viewport has room for one.
    qint64 panelWidth = 0;
    qint64 panelHeight = 0;
    // Example: a 1280x720 viewport gives 440x340 on the home page and 1216x656 elsewhere; an
    // 800x500 viewport gives the full panel 800x500 with no margin. The max with 1 keeps a tiny
    // home viewport at least one unit wide.
    if (page == QLatin1String("home")) {
        panelWidth = std::max<qint64>(std::min<qint64>(qint64(width) - 24, 440), 1);
        panelHeight = std::max<qint64>(std::min<qint64>(qint64(height) - 24, 340), 1);
    } else if (width >= 900 && height >= 600) {
        panelWidth = std::min<qint64>(qint64(width) - 64, 1100);
        panelHeight = std::min<qint64>(qint64(height) - 64, 800);
    } else {
        panelWidth = std::min<qint64>(width, 1100);
        panelHeight = std::min<qint64>(height, 800);
    }
    // The scale is clamped to 1..4, so the largest panel, 1100x800 at scale 4, gives 4400x3200
    // pixels, inside the frame limits; a home panel of 440x340 at 2.5 gives 1100x850.
    const float pixelScale = float(std::clamp(scale, 1.0, 4.0));
    const QSize panel{int(panelWidth), int(panelHeight)};
    const QSize pixels(std::max(int(float(panelWidth) * pixelScale), 1), std::max(int(float(panelHeight) * pixelScale), 1));
    if (pixels.width() > kMaxFrameWidth || pixels.height() > kMaxFrameHeight)
        throw std::runtime_error("Overlay panel exceeds surface capacity");
    // Unchanged sizes return early, so a steady viewport costs no resize and keeps any pending
    // frame.
    if (panel == panelSize && pixels == pixelSize)
        return;

    if (tracing())
        qCInfo(lcOverlay) << "Overlay geometry" << width << height << pixels.width() << pixels.height();
    panelSize = panel;
    pixelSize = pixels;
    scene->resize(panel, pixels, double(pixelScale));
    // A frame rendered at the old size must not be published, so it is dropped and a new render is
    // forced.
    pendingFrame = QImage();
    needsRender = true;
}

void OverlayController::render()
{
    QElapsedTimer clock;
    clock.start();
    needsRender = false;
    pendingFrame = scene->render();
    // QImage shares its data implicitly, so keeping lastFrame costs no pixel copy here.
    lastFrame = pendingFrame;
    ++framesRendered;
    longestRenderMs = std::max(longestRenderMs, clock.elapsed());
}

void OverlayController::publishFrame()
{
    if (pendingFrame.isNull() || !activeCore || !activeCore->surface().is_open())
        return;
    harlix::overlay_surface &surface = activeCore->surface();
    // Slot 0 is tried before slot 1; a slot that cannot be claimed still belongs to the core.
    std::size_t slot = layout::overlay_slot(0);
    if (!surface.claim_slot(slot)) {
        slot = layout::overlay_slot(1);
        if (!surface.claim_slot(slot))
            return; // both belong to the core; the frame waits, and a newer one replaces it
    }
    // Four bytes a pixel: a 1100-pixel row takes 4400 bytes, and 1100x850 takes 3740000.
    const std::size_t rowBytes = std::size_t(pendingFrame.width()) * 4;
    const std::size_t bytes = rowBytes * std::size_t(pendingFrame.height());
    // The rows land in pages of the file that may still be holes: their storage is reserved
    // first, so that a full file system fails here instead of killing the program on the write.
    if (bytes > layout::overlay_pixel_capacity || !surface.reserve(slot + layout::overlay_pixels_offset, bytes)) {
        // The claimed slot is freed before throwing, so the core is not left with a slot nobody
        // will publish.
        surface.store(slot, harlix::overlay_slot_word::free);
        throw std::runtime_error("Cannot store the overlay frame: the file system is full");
    }
    surface.store(slot + frameWord::content_width, quint32(panelSize.width()));
    surface.store(slot + frameWord::content_height, quint32(panelSize.height()));
    surface.store(slot + frameWord::generation, generation);
    surface.store(slot + frameWord::width, quint32(pendingFrame.width()));
    surface.store(slot + frameWord::height, quint32(pendingFrame.height()));
    // The frame counter is truncated to its low 32 bits.
    surface.store(slot + frameWord::frame_number, quint32(framesRendered));
    unsigned char *pixels = surface.view() + slot + layout::overlay_pixels_offset;
    for (int y = 0; y < pendingFrame.height(); ++y)
        std::memcpy(pixels + std::size_t(y) * rowBytes, pendingFrame.constScanLine(y), rowBytes);
    // Published only after every word and row is written, so the slot is handed over complete.
    surface.publish_slot(slot);
    // Cleared so the same frame is not published again on the next tick.
    pendingFrame = QImage();
}

void OverlayController::releaseView()
{
    scene.reset();
    // The sizes reset to -1 so that the next prepareTarget sees a change and resizes a new scene.
    panelSize = QSize(-1, -1);
    pixelSize = QSize(-1, -1);
    pendingFrame = QImage();
}

void OverlayController::deactivate()
{
    // Cleared first, so a close that came from the tick is consumed even when no overlay is
    // active.
    closeRequested = false;
    if (activeCore) {
        // The panel lets go of what it holds of the client before it goes.
        if (QQuickItem *root = scene ? scene->root() : nullptr;
            root && root->metaObject()->indexOfMethod("teardown()") >= 0)
            QMetaObject::invokeMethod(root, "teardown");
        // The core learns that the overlay is gone and has to ask again.
        if (activeCore->surface().is_open())
            activeCore->surface().store(header::overlay_requested, 0);
        // Any key learning in progress is cancelled and the live session loses focus, since no
        // overlay is left to show it.
        if (inputBindingModel) {
            inputBindingModel->cancelLearning();
            if (inputBindingModel->realCore())
                inputBindingModel->inputSession().live().setFocused(false);
        }
    }
    activeCore = nullptr;
    releaseView();
    buttons = Qt::NoButton;
    errorText.clear();
    // Emitted even when nothing was active, as from the destructor or the tick's handler.
    emit changed();
}

} // namespace orvanel
