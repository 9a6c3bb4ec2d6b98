#pragma once

#include "scenariofixtures.h"
#include "timedcheck.h"

#include <QPointer>
#include <QSize>

#include <optional>

namespace orvanel {
class InputBindingModel;
class OverlayController;
} // namespace orvanel

namespace orvanel::selftest {

// "--overlay-surface-smoke-test", every 180 ms, at most 160 ticks. It plays the core's side of
// the fixture's overlay file, opened for test at 512×384: the binding page is opened in the
// overlay and a key forwarded through the ring is learned into the draft; the draft must survive
// a viewport too small for the page (a close request there included) and a resize, and the
// overlay's Save must take it. Then the viewport and scale go through 1280×800 at 125 %, 4K,
// 1440p at 150 %, 1080p at 200 %, 540p at 400 %, an ultrawide and a portrait strip, each frame at
// its native pixel size, and Escape from the ring ends the overlay with the file's open flag
// cleared. Overlay images "512.png", "640.png", "1280.png" and "4k-200.png" go to
// "ORVANEL_OVERLAY_CAPTURE_PREFIX". A failure logs "Overlay surface regression", the step and the
// reason, and ends the run with 1.
class OverlaySurfaceCheck : public TimedCheck
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 180;
    static constexpr int kTickLimit = 160;
    static constexpr int kCode = 1;
    // A new viewport, or a Save, reaches the overlay at its own next poll and render, which a
    // loaded machine delays past one tick: the check waits up to this many ticks for it.
    static constexpr int kSettleTicks = 20;

    OverlaySurfaceCheck(DriverContext context, OverlayFixture fixture, OverlayController *overlay,
                        InputBindingModel *inputBindingModel, SelfTestExit &exit, QObject *parent = nullptr);

    int currentStep() const { return m_step; }

protected:
    void step() override;

private:
    // True advances to the next step; false waits, or has failed.
    bool runStep();
    bool fail(const QString &reason);
    // True once the condition holds; false while it may still come, then the failure.
    bool settled(bool condition, const QString &reason);
    // A new viewport (and scale, when given) in the file's header, as a core writes it when its
    // window changes.
    void request(quint32 width, quint32 height, std::optional<quint32> scaleMilli = std::nullopt);
    // A key press forwarded through the ring.
    void pushKey(quint32 usage);
    bool frameIs(QSize size) const;
    // The overlay has laid out and rendered the last requested viewport.
    bool viewportTaken() const;

    OverlayFixture m_fixture;
    QPointer<OverlayController> m_overlay;
    QPointer<InputBindingModel> m_model;
    int m_step = 0;
    int m_waited = 0;
    // The viewport of the last request until the overlay has taken it.
    QSize m_requested;
};

} // namespace orvanel::selftest
