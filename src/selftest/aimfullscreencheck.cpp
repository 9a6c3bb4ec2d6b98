/*
 * Drives the fullscreen aim test as a step machine polled each tick. run dispatches on m_step; a
 * step returns false to retry on the next tick, and goTo sets a step and returns false. Steps 0 to
 * 11 open the game page, select player 1's aim device and enter the test window. They then check
 * that the window covers its screen and send pointer, leave and focus changes, verifying the
 * model's aim position and trigger after each. With the history flag, closeTest jumps to steps 20
 * to 24, which fire shots and watch them expire before going to step 11 to confirm the bindings
 * are unchanged.
 */
#include "aimfullscreencheck.h"

#include "interfaceactions.h"
#include "interfaceautomation.h"

#include "inputbindingmodel.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

#include <cmath>

namespace orvanel::selftest {
namespace {

// Used when --aim-test-game is absent or empty.
const QString kDefaultGame = QStringLiteral("konami-viper.jpark3");
const QString kTestWindow = QStringLiteral("aimTestWindow");
const QString kSurface = QStringLiteral("playerAimPreview");
// The allowed gap in surface fractions: 0.015 of a 1920 px width is about 29 px.
constexpr double kPositionTolerance = 0.015;
// A relative tolerance, scaled in checkCoverage by max(1, |b|).
constexpr double kCoverTolerance = 1e-9;
// Step 6 holds the pointer still for this many ticks, about 1.8 s at 150 ms ticks, and the aim
// must stay valid throughout.
constexpr int kStationaryTicks = 12;
// Four shots are fired, so the check in checkShots expects the oldest to be gone with three left.
constexpr int kShotsFired = 4;
// After each release, the next press waits this many ticks and comes on the tick after.
constexpr int kShotPause = 2;

} // namespace

AimFullscreenCheck::AimFullscreenCheck(DriverContext context, QObject *viperCore, QObject *gameLibraryModel,
                                       InputBindingModel *inputBindingModel, SelfTestExit &exit, QObject *parent)
    : BindingModelScenario(std::move(context), StepReporter::FullscreenAiming, kIntervalMs, kTickLimit,
                           inputBindingModel, exit, parent)
    , m_viperCore(viperCore)
    , m_gameLibraryModel(gameLibraryModel)
    , m_game(value(u"--aim-test-game"))
    , m_fallback(present(u"--aim-test-fallback"))
    , m_history(present(u"--aim-shot-history-check"))
{
    if (m_game.isEmpty())
        m_game = kDefaultGame;
}

QVariantList AimFullscreenCheck::failureDetails() const
{
    // Without a model, only an empty string is reported.
    if (!m_model)
        return {QString()};
    return {m_model->gameId(), m_model->aimPosition(), m_model->deviceId(), m_model->aimTestGeometry()};
}

bool AimFullscreenCheck::goTo(int step)
{
    m_step = step;
    return false;
}

QVariantMap AimFullscreenCheck::position() const
{
    return m_model->aimPosition();
}

bool AimFullscreenCheck::triggerPressed() const
{
    // The trigger's action name comes from the aim configuration saved in choosePlayer. A missing
    // name or value reads as false.
    const QString trigger = m_savedAim.value(QStringLiteral("player")).toMap().value(QStringLiteral("trigger")).toString();
    return m_model->previewActionValues().value(trigger).toBool();
}

bool AimFullscreenCheck::testFocused() const
{
    return m_testWindow && QGuiApplication::focusWindow() == m_testWindow.data();
}

QQuickItem *AimFullscreenCheck::surface() const
{
    return m_testWindow ? findNamedItem(m_testWindow->contentItem(), kSurface) : nullptr;
}

bool AimFullscreenCheck::pointer(double fx, double fy, Pointer kind) const
{
    QQuickItem *item = surface();
    if (!item)
        return false;
    // Fractions are scaled to the surface, mapped into the scene and rounded to whole pixels. For
    // a 1920 by 1080 surface at the origin, (0.25, 0.75) gives scene point (480, 810).
    const QPointF mapped = item->mapToScene(QPointF(fx * item->width(), fy * item->height()));
    const QPointF scene(std::round(mapped.x()), std::round(mapped.y()));
    const QPointF global = m_testWindow->mapToGlobal(scene);
    QEvent::Type type = QEvent::MouseMove;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons = Qt::NoButton;
    // A press names the left button as both changed and held. A release names it as changed with
    // no buttons held.
    if (kind == Pointer::Press) {
        type = QEvent::MouseButtonPress;
        button = Qt::LeftButton;
        buttons = Qt::LeftButton;
    } else if (kind == Pointer::Release) {
        type = QEvent::MouseButtonRelease;
        button = Qt::LeftButton;
    }
    QMouseEvent event(type, scene, scene, global, button, buttons, Qt::NoModifier);
    // sendEvent delivers the event at once instead of queuing it.
    QCoreApplication::sendEvent(m_testWindow, &event);
    return true;
}

bool AimFullscreenCheck::run()
{
    InputBindingModel &model = *m_model;
    // Step 0 is the only step that does not wait for modelReady.
    if (m_step == 0)
        return showGamePage(m_viperCore, m_gameLibraryModel, m_game);
    if (!actions::modelReady(model))
        return false;
    switch (m_step) {
    case 1:
        return choosePlayer();
    case 2:
        return enterTest();
    case 3:
        return checkCoverage();
    case 4: {
        // checkCoverage moved the pointer to (0.25, 0.75), so the aim must report the same
        // fractions, valid and inside, before the press.
        const QVariantMap at = position();
        if (!at.value(QStringLiteral("valid")).toBool() || at.value(QStringLiteral("outside")).toBool()
            || !within(at.value(QStringLiteral("x")), 0.25, kPositionTolerance)
            || !within(at.value(QStringLiteral("y")), 0.75, kPositionTolerance))
            return fail(QStringLiteral("content coordinates"));
        pointer(0.25, 0.75, Pointer::Press);
        return true;
    }
    case 5:
        // The press must read as the saved player's trigger before it is released.
        if (!triggerPressed())
            return fail(QStringLiteral("mapped trigger missing"));
        pointer(0.25, 0.75, Pointer::Release);
        return true;
    case 6:
        if (triggerPressed())
            return fail(QStringLiteral("trigger stuck"));
        if (!position().value(QStringLiteral("valid")).toBool())
            return fail(QStringLiteral("stationary aim lost on refresh"));
        // The trigger and validity are rechecked every tick. Only after kStationaryTicks ticks
        // does a Leave event stand for the pointer leaving the window.
        if (++m_stationaryTicks < kStationaryTicks)
            return false;
        if (m_testWindow) {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(m_testWindow, &leave);
        }
        return true;
    case 7:
        if (!position().value(QStringLiteral("outside")).toBool())
            return fail(QStringLiteral("offscreen lost"));
        // Activating the main window takes the focus away from the test window.
        if (auto *main = qobject_cast<QWindow *>(window()))
            main->requestActivate();
        return true;
    case 8:
        // Waits until the focus has really left; the aim must then be invalid, and the focus is
        // handed back.
        if (testFocused())
            return false;
        if (position().value(QStringLiteral("valid")).toBool())
            return fail(QStringLiteral("unfocused test stayed valid"));
        if (m_testWindow)
            m_testWindow->requestActivate();
        return true;
    case 9:
        if (!testFocused())
            return false;
        // A move after the focus returns gives closeTest a fresh position to check for validity.
        pointer(0.3, 0.7, Pointer::Move);
        return true;
    case 10:
        return closeTest();
    case 11:
        return checkUnchanged();
    default:
        // Steps 20 to 24 belong to the shot history branch, and any other unknown step fails.
        return m_step >= 20 && m_step <= 24 ? shotHistory() : fail(QStringLiteral("unknown step"));
    }
}

bool AimFullscreenCheck::choosePlayer()
{
    InputBindingModel &model = *m_model;
    // The fallback run passes only with a real core that aims without the test. The false after
    // pass takes no further step.
    if (m_fallback) {
        if (model.realCore() && model.aimSupported() && !model.aimTestSupported()) {
            pass(QStringLiteral("Old aiming core: editing available, fullscreen test absent PASS"), kCode);
            return false;
        }
        return fail(QStringLiteral("old core test fallback"));
    }
    if (!model.realCore() || !model.aimSupported() || !model.aimTestSupported())
        return fail(QStringLiteral("test capability absent"));
    model.setGroup(QStringLiteral("p1"));
    m_savedAim = model.aimConfiguration();
    const QString device = m_savedAim.value(QStringLiteral("deviceId")).toString();
    // Without a device yet, the step is retried on the next tick.
    if (device.isEmpty())
        return false;
    model.selectDevice(device);
    model.select(m_savedAim.value(QStringLiteral("player")).toMap().value(QStringLiteral("x")).toString());
    return true;
}

bool AimFullscreenCheck::enterTest()
{
    if (!m_model->deviceReady())
        return false;
    // This takes two phases. First, adjustPlayerAim opens the dialog and the step returns false.
    // Once the dialog is visible and can apply, testAimDraft is triggered inside it.
    QObject *dialog = namedObject(QStringLiteral("aimSettingsDialog"));
    if (dialog && propertyFlag(dialog, "visible")) {
        if (!propertyFlag(dialog, "canApply"))
            return false;
        return trigger(QStringLiteral("testAimDraft"), dialog) || fail(QStringLiteral("test entry missing"));
    }
    if (open(QStringLiteral("adjustPlayerAim")) == Opened::Failed)
        return fail(QStringLiteral("settings entry missing"));
    return false;
}

bool AimFullscreenCheck::checkCoverage()
{
    // The window is looked up again on every tick until it has the focus.
    m_testWindow = shownWindow(kTestWindow);
    if (!testFocused())
        return false;
    QScreen *screen = m_testWindow->screen();
    // Fullscreen counts by either visibility or window state, and the window size must equal its
    // screen size exactly.
    const bool fullScreen = m_testWindow->visibility() == QWindow::FullScreen
                            || m_testWindow->windowStates().testFlag(Qt::WindowFullScreen);
    if (!fullScreen || !screen || m_testWindow->size() != screen->size() || !m_model->aimTestActive())
        return fail(QStringLiteral("not fullscreen"));
    QQuickItem *item = surface();
    if (!item)
        return fail(QStringLiteral("test surface missing"));
    const QPointF origin = item->mapToScene(QPointF(0, 0));
    // Widths 1920 and 1920.0000001 match, since the limit is 1e-9 × 1920, about 1.9e-6.
    const auto same = [](double a, double b) { return std::abs(a - b) <= kCoverTolerance * std::max(1.0, std::abs(b)); };
    if (!same(item->width(), m_testWindow->width()) || !same(item->height(), m_testWindow->height())
        || !same(origin.x(), 0) || !same(origin.y(), 0))
        return fail(QStringLiteral("device test does not cover the display"));
    pointer(0.25, 0.75, Pointer::Move);
    return true;
}

bool AimFullscreenCheck::closeTest()
{
    if (!position().value(QStringLiteral("valid")).toBool() || triggerPressed())
        return fail(QStringLiteral("focus restore"));
    if (m_history) {
        // The test window's history is cleared before any shot, and the window stays open for
        // steps 20 to 24.
        actions::invoke(m_testWindow, "clearShots");
        return goTo(20);
    }
    const QString image = value(u"--aim-test-screenshot");
    if (!image.isEmpty())
        actions::capture(m_testWindow, image);
    if (m_testWindow)
        m_testWindow->close();
    return true;
}

bool AimFullscreenCheck::checkUnchanged()
{
    InputBindingModel &model = *m_model;
    // Waits until the window is hidden and the test is over before comparing with the
    // configuration saved in choosePlayer.
    if ((m_testWindow && m_testWindow->isVisible()) || model.aimTestActive())
        return false;
    if (model.dirty() || model.aimConfiguration() != m_savedAim)
        return fail(QStringLiteral("test altered bindings"));
    pass(QStringLiteral("Fullscreen UI: content mapping, mapped trigger, offscreen, focus loss/recovery and unchanged "
                        "bindings PASS %1 %2")
             .arg(m_game, QGuiApplication::platformName()),
         kCode);
    return false;
}

bool AimFullscreenCheck::shotHistory()
{
    // Shot n lands at x = 0.2 + 0.15 n, giving 0.2, 0.35, 0.5 and 0.65 for the four shots.
    const double x = 0.2 + 0.15 * m_shots;
    switch (m_step) {
    case 20:
        pointer(x, 0.5, Pointer::Press);
        return true;
    case 21:
        pointer(x, 0.5, Pointer::Release);
        // A shot is counted on release, so one press and release make one shot.
        ++m_shots;
        m_pauseTicks = 0;
        return true;
    case 22:
        if (++m_pauseTicks <= kShotPause)
            return false;
        // Loops back to the next press until four shots are fired, then goes to the check.
        return goTo(m_shots < kShotsFired ? 20 : 23);
    case 23:
        return checkShots();
    default:
        // Reached for step 24, after step 23 passes.
        return waitForExpiry();
    }
}

bool AimFullscreenCheck::checkShots()
{
    // Only three shots remain. Index 0 must be the second shot at 0.35 and index 2 the fourth at
    // 0.65, each item's x plus 8 taken as a fraction of the window width, and the newest must be
    // more opaque.
    if (propertyNumber(m_testWindow, "shotCount") != 3)
        return fail(QStringLiteral("shot history capacity"));
    auto *oldest = findNamedItem(m_testWindow->contentItem(), QStringLiteral("aimShot:0"));
    auto *newest = findNamedItem(m_testWindow->contentItem(), QStringLiteral("aimShot:2"));
    const double width = m_testWindow->width();
    if (!oldest || !newest || width <= 0 || !within((oldest->x() + 8) / width, 0.35, kPositionTolerance)
        || !within((newest->x() + 8) / width, 0.65, kPositionTolerance) || newest->opacity() <= oldest->opacity())
        return fail(QStringLiteral("shot history order or positions"));
    const QString image = value(u"--aim-test-screenshot");
    if (!image.isEmpty())
        actions::capture(m_testWindow, image);
    return true;
}

bool AimFullscreenCheck::waitForExpiry()
{
    const double count = propertyNumber(m_testWindow, "shotCount");
    // A count of 1 or 2 seen before 0 shows that the shots expired one by one rather than all at
    // once.
    if (count == 1 || count == 2)
        m_sawPartialExpiry = true;
    if (count != 0)
        return false;
    if (!m_sawPartialExpiry)
        return fail(QStringLiteral("shots did not expire independently"));
    if (m_testWindow)
        m_testWindow->close();
    qInfo().noquote() << "Three-shot capacity, order, positions and independent five-second expiry PASS";
    // Goes back to step 11, which checks that the bindings are unchanged.
    return goTo(11);
}

} // namespace orvanel::selftest
