#pragma once

#include "crosshairactions.h"
#include "scenariofixtures.h"

#include <QPointer>

namespace orvanel {
class GameCoreClient;
class InputBindingModel;
class OverlayController;
} // namespace orvanel

namespace harlix {
class overlay_surface;
} // namespace harlix

namespace orvanel::selftest {

// "--overlay-dialog-check": the aim dialog, the per-game crosshair dialog, its template menu and
// its save dialog opened inside the in-game overlay, three times open and closed. Each must fill
// the overlay's window and show pixels in the overlay file; Escape from the file's event ring
// closes only the top popup. With "--overlay-dialog-game" a real core runs the game and presents
// the frames (the last cycle stops the game with the dialogs open); without one the check plays
// the core on the fixture's file, with three viewport sizes, and exits with the dialogs open.
// 200 ms ticks, at most 900; overlay images "<prefix><cycle>-<name>.png" with
// "--overlay-dialog-capture". A failure ends the run with 1.
class OverlayDialogCheck : public CrosshairScenario
{
    Q_OBJECT

public:
    static constexpr int kCode = 1;
    static constexpr int kTickLimit = 900;
    static constexpr int kCycles = 3;
    static constexpr quint64 kReadyFrames = 60;
    // Relative tolerance of the geometry comparisons.
    static constexpr double kTolerance = 1e-12;

    OverlayDialogCheck(DriverContext context, OverlayFixture fixture, OverlayController *overlay,
                       InputBindingModel *inputBindingModel, SelfTestExit &exit, QObject *parent = nullptr);

    int cycle() const { return m_cycle; }

protected:
    void step() override;
    QVariantList failureDetails() const override;

private:
    bool native() const { return !m_game.isEmpty(); }
    bool runStep();
    // What a core does to show the overlay: the viewport of this cycle and the open request.
    void requestOverlay();
    // Escape pressed and released, as the core forwards keys through the ring.
    void sendEscape();
    // The popup fills nothing beyond the overlay, which renders something.
    bool geometryHolds(QObject *popup) const;
    QObject *overlayRoot() const;
    QObject *overlayObject(const QString &name) const;
    bool overlayClick(const QString &name) const;
    void overlayCapture(const QString &name) const;

    OverlayFixture m_fixture;
    QPointer<OverlayController> m_overlay;
    QPointer<InputBindingModel> m_model;
    QString m_game;
    int m_cycle = 0;
    bool m_started = false;
    bool m_consumed = false;
    bool m_nonBlank = false;
    bool m_waitLogged = false;
};

} // namespace orvanel::selftest
