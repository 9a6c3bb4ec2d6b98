/*
 * Builds two StepScenario rows and the helpers behind them. The backdrop row crops the hero item
 * from window grabs after chosen steps and compares each crop with references stored earlier in
 * the same run. The grid row waits for the grid's coalesced layout after resizes and sends wheel
 * events before chosen steps. Both hold the window through QPointer and the exit object by
 * reference. Their callbacks return true on every path and report a failure by calling exit with
 * 5.
 */
#include "libraryscenarios.h"

#include "interfaceautomation.h"
#include "selftestexit.h"

#include "commandline.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QDebug>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>
#include <memory>

namespace orvanel::selftest {

// Crops after steps 1 and 4 become references A and B. Steps 9, 14 and 25 must match A, 7 and 12
// must match B, and 16, 19, 21 and 23 are only saved. Any other step gives 0, meaning no crop.
char backdropCropRole(int step)
{
    switch (step) {
    case 1:
        return 'A';
    case 4:
        return 'B';
    case 9:
    case 14:
    case 25:
        return 'a';
    case 7:
    case 12:
        return 'b';
    case 16:
    case 19:
    case 21:
    case 23:
        return ' ';
    default:
        return 0;
    }
}

QImage heroCrop(const QImage &window, const QRectF &sceneRectangle)
{
    const qreal ratio = window.devicePixelRatio();
    // Each value is rounded separately. At ratio 1.5, x 10.2 becomes 15 and width 101 becomes 152,
    // since 151.5 rounds away from zero.
    const QRect pixels(int(std::lround(sceneRectangle.x() * ratio)), int(std::lround(sceneRectangle.y() * ratio)),
                       int(std::lround(sceneRectangle.width() * ratio)), int(std::lround(sceneRectangle.height() * ratio)));
    // A zero-width or zero-height hero gives a null image, which the caller counts as a failure.
    if (pixels.isEmpty())
        return QImage();
    return window.copy(pixels);
}

StepScenario backdropScenario(const QStringList &arguments, QObject *window, SelfTestExit &exit)
{
    StepScenario scenario;
    scenario.option = QStringLiteral("--backdrop-view-check");
    scenario.stepFunction = "backdropViewStep";
    const QString title = optionValue(arguments, u"--backdrop-title");
    scenario.secondArgument = title.isEmpty() ? QStringLiteral("Percussion Master Plus") : title;
    scenario.kind = ResultKind::TriState;
    scenario.otherValue = OtherValue::Advance;
    scenario.intervalMs = 400;
    scenario.tickLimit = 120;
    scenario.lastStep = 25;
    scenario.failureCode = 5;
    scenario.passCodeOnWarnings = 6;
    scenario.passMessage = QStringLiteral("Backdrop pixels, same-title list/grid transitions and viewport resizing passed");
    scenario.failureMessage = QStringLiteral("Backdrop view regression failed at");
    scenario.timeoutMessage = scenario.failureMessage;
    const QString prefix = optionValue(arguments, u"--backdrop-capture");
    // The references live as long as the row's callbacks.
    auto references = std::make_shared<QImage[]>(2);
    QPointer<QObject> target(window);
    // exit is captured by reference, so the SelfTestExit must outlive the row's callbacks.
    scenario.afterAdvance = [prefix, references, target, &exit](int step) {
        const char role = backdropCropRole(step);
        if (!role)
            return true;
        auto *quickWindow = qobject_cast<QQuickWindow *>(target);
        QQuickItem *hero = quickWindow && quickWindow->contentItem()
                               ? findNamedItem(quickWindow->contentItem(), QStringLiteral("gameHero"))
                               : nullptr;
        QImage crop;
        if (hero) {
            const QRectF scene = hero->mapRectToScene(QRectF(0, 0, hero->width(), hero->height()));
            crop = heroCrop(quickWindow->grabWindow(), scene);
        }
        if (!prefix.isEmpty() && !crop.isNull())
            crop.save(prefix + QString::number(step) + QStringLiteral(".png"));
        // A null crop (no window, no hero or an empty rectangle) fails even on a save-only step. A
        // comparing step needs pixel-equal images, so it also fails when its reference was never
        // stored.
        bool same = !crop.isNull();
        if (same && (role == 'A' || role == 'B'))
            references[role == 'A' ? 0 : 1] = crop;
        else if (same && (role == 'a' || role == 'b'))
            same = crop == references[role == 'a' ? 0 : 1];
        if (!same) {
            qCritical().noquote() << "Backdrop pixels changed for the same title and viewport at" << step;
            exit.exit(5);
        }
        return true;
    };
    return scenario;
}

std::optional<GridWheel> gridWheel(int step)
{
    switch (step) {
    case 12:
        return GridWheel{QStringLiteral("gameGridScrollBar"), false};
    case 13:
        return GridWheel{QStringLiteral("gameGridScrollBar"), true};
    case 14:
        return GridWheel{QStringLiteral("gameGrid"), true};
    case 16:
        return GridWheel{QStringLiteral("gameListScrollBar"), false};
    default:
        return std::nullopt;
    }
}

std::optional<QSize> gridSettledSize(int step)
{
    switch (step) {
    case 1:
    case 12:
    case 15:
        return QSize(1040, 680);
    case 7:
        return QSize(1280, 800);
    default:
        return std::nullopt;
    }
}

bool waitForGridLayout(QObject *window, const QString &gridName, QSize size, int limitMs)
{
    auto *quickWindow = qobject_cast<QQuickWindow *>(window);
    if (!quickWindow || !quickWindow->contentItem())
        return false;
    // A new window size reaches the page's layouts when the next frame is prepared; only then does
    // the grid hear of its new width and start its coalescing timer.
    bool drawnAtSize = false;
    // The direct connection runs the lambda where afterRendering is emitted; the flag only ever
    // turns from false to true.
    const QMetaObject::Connection frames = QObject::connect(
        quickWindow, &QQuickWindow::afterRendering, quickWindow,
        [quickWindow, size, &drawnAtSize] { drawnAtSize = drawnAtSize || quickWindow->size() == size; },
        Qt::DirectConnection);
    const auto settled = [&] {
        if (!drawnAtSize)
            return false;
        QQuickItem *grid = findNamedItem(quickWindow->contentItem(), gridName);
        if (!grid)
            return true; // the step says what is missing
        const QObject *timer = grid->property("resizeTimer").value<QObject *>();
        // Laid out means the resize timer is idle and layoutWidth equals areaWidth minus 16, at
        // least 1; areaWidth 1016 expects 1000.
        const qreal liveWidth = std::max(1.0, grid->property("areaWidth").toReal() - 16);
        return !(timer && timer->property("running").toBool())
               && qFuzzyCompare(grid->property("layoutWidth").toReal(), liveWidth);
    };
    const QDeadlineTimer deadline(limitMs);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        // The 10 ms poll is the loop's only way out, so it checks both settlement and the
        // deadline.
        if (settled() || deadline.hasExpired())
            loop.quit();
    });
    // Requests a frame so that afterRendering fires even when nothing else changed.
    quickWindow->update();
    poll.start();
    if (!settled())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The lambda refers to the local drawnAtSize, so it must be disconnected before return. The
    // final settled() decides the result even when the deadline ended the loop.
    QObject::disconnect(frames);
    return settled();
}

bool wheelOnItem(QObject *window, const QString &name, QPoint angleDelta, Qt::KeyboardModifiers modifiers)
{
    auto *quickWindow = qobject_cast<QQuickWindow *>(window);
    QQuickItem *target =
        quickWindow && quickWindow->contentItem() ? findNamedItem(quickWindow->contentItem(), name) : nullptr;
    if (!target || !target->isVisible())
        return false;
    const QPointF scene = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    const QPointF global = quickWindow->mapToGlobal(scene);
    // Only angleDelta is set, with no pixel delta; it is neither inverted nor synthesized, so it
    // reads as an ordinary mouse wheel.
    QWheelEvent event(scene, global, QPoint(), angleDelta, Qt::NoButton, modifiers, Qt::NoScrollPhase, false,
                      Qt::MouseEventNotSynthesized, QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(quickWindow, &event);
    return true;
}

StepScenario gridViewScenario(QObject *window, QObject *library, SelfTestExit &exit)
{
    StepScenario scenario;
    scenario.option = QStringLiteral("--grid-view-smoke-test");
    scenario.stepFunction = "gridViewSmokeStep";
    scenario.kind = ResultKind::Boolean;
    scenario.intervalMs = 200;
    scenario.lastStep = 22;
    scenario.failureCode = 5;
    scenario.passCodeOnWarnings = 6;
    scenario.passMessage = QStringLiteral("Grid navigation, scrollbar wheel and zoom controls passed");
    scenario.failureMessage = QStringLiteral("Grid view regression failed at");
    QPointer<QObject> target(window);
    QPointer<QObject> model(library);
    scenario.failureDetails = [target, model](QDebug &line) {
        QVariant slider;
        if (auto *quickWindow = qobject_cast<QQuickWindow *>(target); quickWindow && quickWindow->contentItem()) {
            if (QQuickItem *zoom = findNamedItem(quickWindow->contentItem(), QStringLiteral("libraryZoom")))
                slider = zoom->property("value");
        }
        line.noquote() << "zoom" << (model ? model->property("gridZoom").toInt() : 0) << "slider" << slider.toDouble();
    };
    scenario.beforeCall = [target, &exit](int step) {
        // A step after a resize or a zoom judges the grid once it has laid out again: how long
        // that takes depends on the machine, not on the grid.
        if (const std::optional<QSize> size = gridSettledSize(step))
            waitForGridLayout(target, QStringLiteral("gameGrid"), *size, 3000);
        const std::optional<GridWheel> wheel = gridWheel(step);
        if (!wheel)
            return true;
        // A zoom goes one notch up (+120) with Control held; a scroll goes one notch down (-120)
        // with no modifier.
        const bool sent = wheelOnItem(target, wheel->target, QPoint(0, wheel->zoom ? 120 : -120),
                                      wheel->zoom ? Qt::ControlModifier : Qt::NoModifier);
        if (!sent) {
            qCritical().noquote() << "Missing wheel target" << wheel->target;
            exit.exit(5);
        }
        return true;
    };
    return scenario;
}

} // namespace orvanel::selftest
