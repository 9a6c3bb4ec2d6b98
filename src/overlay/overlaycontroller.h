#pragma once

#include "harlix/overlay_surface.h"

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <QUrl>

#include <memory>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace orvanel {

class GameCoreClient;
class InputBindingModel;
class OverlayScene;

// Shows the in-game overlay of a running game. A core asks for it through its overlay file; the
// controller renders the overlay's Qt Quick scene off screen, hands each new frame to the core
// through the file's overlay slots (the core composites it over the game), and feeds the
// player's pointer, wheel, key and focus events from the file's ring back to the scene, so that
// keys can be rebound from inside the game. At most one overlay exists at a time, for one of the
// two clients.
//
// A 16 ms tick does everything on the GUI thread: it writes each mapped file's heartbeat, starts
// or ends the overlay, sizes the scene to the core's viewport, delivers input, renders when the
// scene changed and publishes. Every failure ends the overlay with one "Game overlay:" warning;
// the core has to ask again.
class OverlayController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(QObject *gameCore READ gameCore NOTIFY changed)
    Q_PROPERTY(QString gameId READ gameId NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    // None of the arguments is owned. The clients are watched in this order: "igspc", then
    // "konami-viper".
    OverlayController(QQmlEngine *engine, InputBindingModel *inputBindingModel, GameCoreClient *igsCore,
                      GameCoreClient *viperCore, QObject *parent = nullptr);
    // Ends a shown overlay as any deactivation does.
    ~OverlayController() override;

    bool active() const { return activeCore != nullptr; }
    QObject *gameCore() const;
    QString gameId() const;
    QString error() const { return errorText; }

    // Prepares the binding model for the overlay's game; true when the binding page may open.
    Q_INVOKABLE bool openBindings();
    // The overlay ends at the next tick.
    Q_INVOKABLE void close();
    // Stops the overlay's game, or kills its core once a forced stop is offered.
    Q_INVOKABLE void stopGame();
    // Asks for an overlay of this size on the test client's file, exactly as a core would.
    Q_INVOKABLE void openForTest(int width, int height);

    // One turn of the 16 ms timer.
    void tick();

    // Tests: the scene to build, and whether the timer ticks by itself.
    void setSceneUrl(const QUrl &url) { sceneUrl = url; }
    void setTicking(bool on);

    // Set only by the GUI self-test before it calls openForTest: this client needs no running game.
    GameCoreClient *testCore = nullptr;
    QString testGameId;
    // Read by the self-test: the newest rendered frame (kept after publication) and the renderer's
    // counters since construction.
    QImage lastFrame;
    quint64 framesRendered = 0;
    qint64 longestRenderMs = 0;
    // The shown overlay's off-screen window, where the self-test clicks; null while none is shown.
    QQuickWindow *overlayWindow() const;

signals:
    void changed();

private:
    void initialize();
    void tickClient(GameCoreClient *client);
    void prepareTarget(quint32 width, quint32 height, double scale);
    void render();
    void publishFrame();
    void releaseView();
    void deactivate();

    // Input (overlaycontroller_input.cpp).
    void handOverFocus(quint32 focusWord);
    void injectInput(const harlix::overlay_event &event);
    void injectKey(const harlix::overlay_event &event);
    void traceButton();

    QQmlEngine *engine;
    InputBindingModel *inputBindingModel;
    GameCoreClient *igsCore;
    GameCoreClient *viperCore;
    GameCoreClient *activeCore = nullptr;
    QTimer timer;
    QUrl sceneUrl{QStringLiteral("qrc:/qt/qml/Orvanel/ui/overlay/GameOverlay.qml")};
    std::unique_ptr<OverlayScene> scene;
    QImage pendingFrame;
    QSize panelSize{-1, -1};
    QSize pixelSize{-1, -1};
    QSize viewport{-1, -1};
    Qt::MouseButtons buttons;
    QPointF pointer;
    bool needsRender = true;
    bool closeRequested = false;
    quint32 generation = 0;
    quint32 closeSerial = 0;
    quint32 focus = 1;
    QString errorText;
};

} // namespace orvanel
