#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

namespace orvanel {
class GameCoreClient;
class InputBindingModel;
class OverlayController;
} // namespace orvanel

namespace orvanel::selftest {

class SelfTestExit;

// The person at the machine that the native overlay path of "--session-settings-smoke-test" waits
// for, played in test builds when "ORVANEL_TEST_OVERLAY_PERSON" is set, together with the game
// window's side of the overlay file that a core keeps. Every 100 ms it takes the overlay frames
// as a core does; once the game runs with the main window minimised it asks for the overlay as
// the core's F10 does, then, as the overlay shows them, clicks "Operation bindings", Save once
// the draft differs and the close button once the draft is saved; then it rests.
class OverlayPerson : public QObject
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 100;

    OverlayPerson(QObject *window, GameCoreClient *client, OverlayController *overlay, InputBindingModel *model,
                  SelfTestExit &exit, QObject *parent = nullptr);

    void start() { m_timer.start(); }

private:
    // One turn; the timer calls it.
    void act();
    bool click(const QString &name) const;

    QPointer<QObject> m_window;
    QPointer<GameCoreClient> m_client;
    QPointer<OverlayController> m_overlay;
    QPointer<InputBindingModel> m_model;
    QTimer m_timer;
    int m_stage = 0;
};

} // namespace orvanel::selftest
