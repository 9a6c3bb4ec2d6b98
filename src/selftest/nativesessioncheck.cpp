/*
 * Drives a game session through a step number that each timer tick may advance. Step 0 starts the
 * game once the client is ready, and step 1 minimises the main window once the game runs. Later
 * steps go to the main-window path, or to the overlay path when the overlay variable was set at
 * construction. Every tick first checks the tick limit and the client's error, then skips while
 * the client is busy. Both failure helpers stop the game before finishing with code 1.
 */
#include "nativesessioncheck.h"

#include "interfaceautomation.h"
#include "selftestexit.h"

#include "overlayframes.h"

#include "coreinputsession.h"
#include "gamecoreclient.h"
#include "inputbindingmodel.h"
#include "overlaycontroller.h"

#include <QDebug>
#include <QQuickItem>
#include <QWindow>

#include <array>

namespace orvanel::selftest {
namespace {

// Keyboard usages tried in turn on the selected binding: Y, X and W. One of them differs from
// whatever key the binding has.
constexpr std::array<uint, 3> kEditUsages{28, 27, 26};

} // namespace

NativeSessionCheck::NativeSessionCheck(DriverContext context, NativeSessionFixture fixture, OverlayController *overlay,
                                       SelfTestExit &exit, QObject *parent)
    : TimedCheck(std::move(context), exit, kIntervalMs, parent)
    , m_fixture(std::move(fixture))
    , m_overlay(overlay)
{
}

void NativeSessionCheck::fail(const QString &reason)
{
    qCritical().noquote() << "Native session settings failed" << reason;
    if (m_fixture.client)
        m_fixture.client->stop();
    finish(1);
}

void NativeSessionCheck::abort(const QString &line)
{
    qCritical().noquote() << line;
    if (m_fixture.client)
        m_fixture.client->stop();
    finish(1);
}

bool NativeSessionCheck::windowMinimized() const
{
    // A null window or one that is not a QWindow counts as not minimised, so overlay step 2 then
    // aborts.
    const auto *main = qobject_cast<const QWindow *>(window());
    return main && main->windowStates().testFlag(Qt::WindowMinimized);
}

void NativeSessionCheck::step()
{
    GameCoreClient *client = m_fixture.client;
    if (!client)
        return fail(QStringLiteral("no game core client"));
    // 720 ticks of 250 ms give the whole run 180 s, counted before the busy check, so busy ticks
    // use up the limit too.
    if (++m_count > kTickLimit)
        return fail(QStringLiteral("timeout"));
    if (!client->error().isEmpty())
        return fail(client->error());
    if (client->busy())
        return;

    switch (m_step) {
    case 0: {
        if (!client->ready())
            return;
        // A small overlay on an IGS game asks for the SD1 view 1 first.
        const bool small = !qEnvironmentVariableIsEmpty("ORVANEL_OVERLAY_SMALL");
        const QVariantMap snapshot = client->snapshot();
        // Returning without starting repeats the SD1 request on later idle ticks until the
        // snapshot reports view 1; only then does the game start.
        if (small && m_fixture.game.startsWith(QLatin1String("igspc."))
            && snapshot.value(QStringLiteral("sd1ViewSupported")).toBool()
            && snapshot.value(QStringLiteral("sd1View")).toInt() != 1) {
            client->setSd1View(1);
            return;
        }
        client->start(m_fixture.game);
        m_step = 1;
        return;
    }
    case 1:
        // The window is minimised only once the game runs with its window ready and at least 120
        // source frames, so later steps see the main window in the background.
        if (!client->windowReady() || client->state() != u"Running" || client->sourceFrames() < kReadyFrames)
            return;
        if (window())
            QMetaObject::invokeMethod(window(), "showMinimized", Qt::DirectConnection);
        qInfo().noquote() << "Native session ready for F10 / Operation bindings";
        m_step = 2;
        return;
    default:
        // A path step returning true moves to the next number; false repeats the same step on the
        // next tick.
        if (m_overlayPath ? overlayStep(*client) : mainWindowStep(*client))
            ++m_step;
        return;
    }
}

bool NativeSessionCheck::mainWindowStep(GameCoreClient &client)
{
    switch (m_step) {
    case 2: {
        // A null flag pointer means the action is never seen, so this step waits until the
        // timeout.
        if (!m_fixture.controlsActionSeen || !*m_fixture.controlsActionSeen)
            return false;
        QVariant result;
        // The QML step is called with 2 and must return true; a failed call or a false result
        // retries on the next tick.
        const bool called = window()
                            && QMetaObject::invokeMethod(window(), "sessionSettingsSmokeStep", Qt::DirectConnection,
                                                         Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, 2));
        if (!called || !result.toBool())
            return false;
        qInfo().noquote() << "Native overlay action restored main window and opened live input editor";
        const QString capture = qEnvironmentVariable("ORVANEL_SESSION_SMOKE_CAPTURE");
        if (!capture.isEmpty())
            captureWindow(window(), capture);
        client.stop();
        return true;
    }
    case 3:
        if (client.active())
            return false;
        pass(QString(), 1);
        return false;
    default:
        return false;
    }
}

bool NativeSessionCheck::overlayStep(GameCoreClient &client)
{
    InputBindingModel *model = m_fixture.inputBindingModel;
    if (!m_overlay || !model) {
        fail(QStringLiteral("no overlay or input binding model"));
        return false;
    }
    switch (m_step) {
    case 2: {
        const QQuickItem *root = overlayRootItem(m_overlay);
        // Waits for the person to open the overlay on its input page with the binding model
        // available.
        if (!m_overlay->active() || !root || root->property("page").toString() != u"input" || !model->available())
            return false;
        if (!windowMinimized()) {
            abort(QStringLiteral("Overlay unexpectedly restored main window"));
            return false;
        }
        // Keys are tried in order and the loop stops at the first one that leaves the draft dirty:
        // if the first leaves it clean, the second is tried.
        for (const uint usage : kEditUsages) {
            model->setPhysicalKey(usage);
            if (model->dirty())
                break;
        }
        if (!model->dirty()) {
            abort(QStringLiteral("Cannot edit running binding"));
            return false;
        }
        qInfo().noquote() << "Native QML input editor ready; click Save then Return to game";
        return true;
    }
    case 3: {
        // A clean, idle model with no pending request id means the person's Save went through the
        // input session and finished.
        if (model->dirty() || model->busy() || model->inputSession().client().pendingRequestId() != 0)
            return false;
        const QString capture = qEnvironmentVariable("ORVANEL_SESSION_SMOKE_CAPTURE");
        if (!capture.isEmpty() && !m_overlay->lastFrame.isNull())
            m_overlay->lastFrame.save(capture);
        qInfo().noquote() << "In-game binding saved; close overlay to complete";
        return true;
    }
    case 4:
        // The game is stopped only after the overlay closes; step 5 then waits for the client to
        // go inactive before passing.
        if (m_overlay->active())
            return false;
        client.stop();
        return true;
    case 5:
        if (client.active())
            return false;
        pass(QStringLiteral("Native shared QML overlay PASS frames=%1 maxRenderMs=%2")
                 .arg(m_overlay->framesRendered)
                 .arg(m_overlay->longestRenderMs),
             1);
        return false;
    default:
        return false;
    }
}

} // namespace orvanel::selftest
