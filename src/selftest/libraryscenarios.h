#pragma once

#include "stepscenario.h"
#include "timedcheck.h"

#include <QImage>
#include <QPointer>

#include <functional>

class QQuickItem;

namespace orvanel::selftest {

// "--library-reflow-check", every 20 ms on the 36-game catalogue: the grid defers its reflow
// through a burst of window widths, animates the real card once it reflows, keeps the selected
// card's delegate and cover, does not animate ordinary scrolling, coalesces a burst of zoom steps
// and keeps the top row's game across the zoom. Failures log "Library reflow", the step and the
// reason and end the run with 9; the pass ends it with 0 (9 after QML warnings).
class LibraryReflowCheck : public TimedCheck
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 20;
    static constexpr int kTickLimit = 450;
    static constexpr int kCode = 9;

    // `library` is the game library model (its viewMode, gridZoom and gridZoomStep).
    LibraryReflowCheck(DriverContext context, QObject *library, SelfTestExit &exit, QObject *parent = nullptr);

    int currentStep() const { return m_step; }

protected:
    void step() override;

private:
    void fail(const char *reason);
    // Each answers whether the tick is over.
    void resizeBurst(QQuickItem *grid);
    void settle(QQuickItem *grid);
    void zoomBurst(QQuickItem *grid);
    void zoomAnchor(QQuickItem *grid);

    QPointer<QObject> m_library;
    int m_step = 0;
    int m_burst = 0;
    double m_widthMemo = 0;
    int m_anchor = 0;
    bool m_animated = false;
    QPointer<QQuickItem> m_card;
    QPointer<QObject> m_cover;
    QString m_gameId;
};

// "--backdrop-view-check": the step function's row with the hero crops compared after the steps
// that show one title in one viewport.
StepScenario backdropScenario(const QStringList &arguments, QObject *window, SelfTestExit &exit);

// The steps after which the hero is cropped, and the reference each must equal: 'A' or 'B' keep
// a reference, 'a' or 'b' compare with it, ' ' only saves.
char backdropCropRole(int step);

// The hero's rectangle of an image of the window, in the image's pixels: the scene rectangle
// times the device pixel ratio, each value rounded.
QImage heroCrop(const QImage &window, const QRectF &sceneRectangle);

// "--grid-view-smoke-test": the step function's row with its wheel events before steps 12, 13,
// 14 and 16 and the failure line naming the zoom and the slider.
StepScenario gridViewScenario(QObject *window, QObject *library, SelfTestExit &exit);

// The wheel of a grid step: the target and whether it zooms (Control, +120) or scrolls (-120).
struct GridWheel {
    QString target;
    bool zoom = false;
};
std::optional<GridWheel> gridWheel(int step);

// Sends one wheel event to the window at the item's centre. False when the item is missing or
// hidden (nothing is sent).
bool wheelOnItem(QObject *window, const QString &name, QPoint angleDelta, Qt::KeyboardModifiers modifiers);

// "--library-selection-check", every 16 ms: the selection shown at start-up is the expected one
// and, with a click id, a click on its row is shown and saved.
class LibrarySelectionCheck : public TimedCheck
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 16;

    // `cores` answers whether the catalogue is still pending; `library` the game library model.
    LibrarySelectionCheck(DriverContext context, QString expectedId, QString clickId, QObject *cores,
                          QObject *library, SelfTestExit &exit, QObject *parent = nullptr);

protected:
    void step() override;

private:
    QString m_expected;
    QString m_click;
    QPointer<QObject> m_cores;
    QPointer<QObject> m_library;
    bool m_clicked = false;
};

// The delays of the fresh library check, in milliseconds.
struct FreshLibraryTimings {
    int pageMs = 100;
    int judgeMs = 500;
    int watchdogMs = 15000;
};

// "--fresh-library-check": with nothing installed, the systems page offers only the installation
// card and the storage page reports the application folder first. Single shots at 100 ms (the
// systems page) and 500 ms (the judgement), a 15 s watchdog; every failure ends the run with 8.
class FreshLibraryCheck : public QObject
{
    Q_OBJECT

public:
    static constexpr int kCode = 8;

    struct Links {
        QObject *registry = nullptr;       // installed, root
        QObject *library = nullptr;         // the game library model (its rows)
        QObject *storageOverview = nullptr; // busy, error, locations, refresh(), changed()
        // Whether the core manager has a registry, no core program is configured and every core
        // descriptor is managed, not a sample, not installed, without version and games.
        std::function<bool()> coresFresh;
        QStringList systemIds; // one per core descriptor
    };
    using Timings = FreshLibraryTimings;

    FreshLibraryCheck(DriverContext context, Links links, SelfTestExit &exit, QObject *parent = nullptr,
                      Timings timings = {});

    void start();
    void judgeSystems();

private slots:
    void judgeStorage();

private:
    DriverContext m_context;
    Links m_links;
    SelfTestExit &m_exit;
    Timings m_timings;
    QTimer m_watchdog;
};

} // namespace orvanel::selftest
