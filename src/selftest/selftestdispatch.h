#pragma once

#include "scenariofixtures.h"
#include "selftestexit.h"
#include "stepdriver.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>

#include <functional>
#include <optional>

namespace orvanel {
class CoreManager;
class GameCoreClient;
class InputBindingModel;
class OverlayController;
class SessionManager;
class SettingsModel;
class TrayController;
} // namespace orvanel

namespace orvanel::selftest {

class ScreenshotMode;

// What the self-test mode reaches of the run: the command line, the main window, the QML warnings
// flag and the back-end objects that scenarios read or drive. The back end fills it once the main
// window is attached; every object outlives the dispatch.
struct SelfTestObjects {
    QStringList arguments;
    QPointer<QObject> window;
    std::function<bool()> qmlWarningsSeen;
    bool dailyNoticeAtStartup = false;
    // Whether an input service is configured for the input binding model.
    bool inputServiceConfigured = false;
    GameCoreClient *igsCore = nullptr;
    GameCoreClient *viperCore = nullptr;
    CoreManager *coreManager = nullptr;
    SettingsModel *settingsModel = nullptr;
    TrayController *trayController = nullptr;
    SessionManager *sessionManager = nullptr;
    OverlayController *overlayController = nullptr;
    InputBindingModel *inputBindingModel = nullptr;
    // Read by the scenarios through their properties and invokable functions.
    QObject *packageManager = nullptr;
    QObject *packageRegistry = nullptr;
    QObject *releaseFeed = nullptr;
    QObject *storageOverview = nullptr;
    QObject *gameLibraryModel = nullptr;
    QObject *updatePreferences = nullptr;
    QObject *appUpdater = nullptr;
    bool testBuild = false;
    // Whether the start-up navigation still reports the daily notice as due.
    std::function<bool()> noticeStillDue;
};

// The self-test mode of one run, created once the main window is attached and destroyed before
// the back end: it owns every scenario driver, watchdog and single shot, so none of them outlives
// the objects it reads, and it ends the run through its one exit.
//
// start() walks the scenario options in their fixed order and gives each one present its fixture
// and its driver, with the screenshot mode's preparations and its final image at their places.
// The preparations also apply to ordinary runs ("--compact", "--page" and the others); without a
// scenario option nothing else happens.
class SelfTestDispatch : public QObject
{
    Q_OBJECT

public:
    explicit SelfTestDispatch(SelfTestObjects objects, SelfTestExit::ExitFunction exitFunction = {});
    ~SelfTestDispatch() override;

    // A value ends the run before the event loop (a scenario that cannot be set up).
    std::optional<int> start();

    SelfTestExit &exit() { return m_exit; }
    // The drivers that call a step function, in the order they started.
    QList<StepDriver *> stepDrivers() const { return m_stepDrivers; }
    // The scenario options given a driver, in order.
    QStringList startedScenarios() const { return m_started; }

    // The fixtures prepared for drivers that take them over.
    QQuickItem *networkProgress() const { return m_networkProgress; }
    const OverlayFixture &overlayFixture() const { return m_overlayFixture; }
    const NativeSessionFixture &nativeSessionFixture() const { return m_nativeSession; }

private:
    bool present(QStringView option) const;
    QString value(QStringView option) const;
    DriverContext context() const;
    // A row driven through a step function of the main window, started when its option is present.
    void stepScenario(StepScenario scenario);
    void gameCoreGroup();
    // A scenario driven by its own code, started when its option is present.
    template<typename Check, typename... Args>
    void timedCheck(const char *option, Args &&...args);
    void installScenarios();
    void libraryScenarios();
    void reportScenarios();
    std::optional<int> screenshotLibrary();
    std::optional<int> autoViper();

    SelfTestObjects m_objects;
    SelfTestExit m_exit;
    QList<StepDriver *> m_stepDrivers;
    QStringList m_started;
    ScreenshotMode *m_screenshotMode = nullptr;
    QPointer<QQuickItem> m_networkProgress;
    OverlayStopFixture m_overlayStop;
    OverlayFixture m_overlayFixture;
    NativeSessionFixture m_nativeSession;
};

} // namespace orvanel::selftest
