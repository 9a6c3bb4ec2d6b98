#pragma once

#include "appupdater.h"
#include "busyguards.h"
#include "coremanager.h"
#include "crosshairprofiles.h"
#include "developeroptions.h"
#include "externallinks.h"
#include "feed/releasefeed.h"
#include "gamecoreclient.h"
#include "gamefilestore.h"
#include "gamelibrarymodel.h"
#include "inputbindingmodel.h"
#include "inputmodelruntimelink.h"
#include "overlaycontroller.h"
#include "packages/externalcontent.h"
#include "packages/manager.h"
#include "packages/registry.h"
#include "runtime/runtimecoordinator.h"
#include "reportmanager.h"
#include "runcontext.h"
#include "selftestdispatch.h"
#include "sessionmanager.h"
#include "settingsmodel.h"
#include "startupnavigation.h"
#include "statisticscontroller.h"
#include "storageoverview.h"
#include "systemmodel.h"
#include "translationmanager.h"
#include "traycontroller.h"
#include "updatepreferences.h"
#include "windowplacement.h"

#include <QMetaObject>
#include <QPointer>
#include <QUrl>

#include <memory>
#include <optional>

class QQmlApplicationEngine;

namespace orvanel {
class SingleInstance;
}

namespace orvanel::startup {

// The run's long-lived back-end objects (models, controllers, managers), the QML engine and the
// controllers that draw through it. The main function alone knows all of them, so the objects
// meet only here: every connection between them and every busy guard handed from one to another
// is made here, in one readable sequence.
//
// The objects are members declared in their order of construction, so that the compiler destroys
// them in reverse: whatever uses an object goes before it, QML before the objects it binds to,
// and each owner joins its worker threads while the objects its workers report to still exist.
// None has a Qt parent and QML never owns them. A member that is never built on the path taken
// (the run ended early) is simply skipped at the end.
//
// The main function calls, in this order: registerQmlTypes, build, createEngine, then loads
// mainComponentUrl() and hands the first root object to attachMainWindow.
class Backend
{
public:
    Backend(const RunContext &run, SingleInstance &singleInstance);
    ~Backend();

    Backend(const Backend &) = delete;
    Backend &operator=(const Backend &) = delete;

    // The element types of the module "Orvanel.Models", before any back-end object exists. The
    // module "Orvanel" registers itself when the engine first imports it.
    static void registerQmlTypes();

    // The main component. Test builds let the end-to-end tests load one of their own through
    // "ORVANEL_TEST_MAIN_COMPONENT"; a release build always loads the module's "Main".
    static QUrl mainComponentUrl();

    // Builds the objects in their fixed order and connects them. A value ends the run with that
    // exit code (inconsistent developer-core options).
    std::optional<int> build();

    // The engine with its import path, root-context properties and handlers in place, ready to
    // load the main component.
    QQmlApplicationEngine &createEngine();

    // Hands the loaded main window to the objects that follow it.
    void attachMainWindow(QObject *window);

    // What the command line decided; valid after build().
    const DeveloperOptions &developerOptions() const { return m_developerOptions; }
    // Whether the engine reported any QML warning so far. A passing self-test ends with its
    // pass-with-warning code when it did.
    bool qmlWarningsSeen() const { return m_qmlWarningsSeen; }
    // What the self-test mode reads and drives; valid after attachMainWindow().
    selftest::SelfTestObjects selfTestObjects();

private:
    // On every change of the update preferences that was not refused.
    void followUpdateScope();
    // When an application update starts to apply (true) or ends without a restart (false): the
    // game cores and the input settings go into maintenance, and every game stops, or come back.
    void followUpdateApply(bool applying);

    const RunContext &m_run;
    SingleInstance &m_singleInstance;
    DeveloperOptions m_developerOptions;
    // Read by the busy guards at every call; each entry is filled where its object is built.
    GuardLinks m_guardLinks;
    QPointer<QObject> m_mainWindow;
    QuitGuard m_quitGuard;
    bool m_qmlWarningsSeen = false;
    bool m_dailyNoticeAtStartup = false;
    // The update scope last seen: a change of source that changes it reloads what depends on it.
    QString m_updateScope;

    // Construction order. Objects whose classes are still to come are named at their place, so
    // that each one arrives as a member here and a few lines in build().
    std::optional<UpdatePreferences> m_updatePreferences;
    std::optional<AppUpdater> m_appUpdater;
    std::optional<ReleaseFeed> m_releaseFeed;
    std::optional<ExternalLinks> m_externalLinks;
    std::optional<packages::Registry> m_packageRegistry;
    std::optional<packages::Manager> m_packageManager;
    std::optional<packages::ExternalContent> m_externalContent;
    std::optional<StorageOverview> m_storageOverview;
    std::optional<CrosshairProfiles> m_crosshairProfiles;
    std::optional<ReportManager> m_reportManager;
    std::optional<CoreManager> m_coreManager;
    std::optional<GameLibraryModel> m_gameLibraryModel;
    std::optional<SystemModel> m_systemModel;
    std::optional<SettingsModel> m_settingsModel;
    std::optional<WindowPlacement> m_windowPlacement;
    std::optional<InputBindingModel> m_inputBindingModel;
    std::optional<GameCoreClient> m_igsCore;   // the "igspc" family
    std::optional<GameCoreClient> m_viperCore; // the "konami-viper" family
    std::optional<TranslationManager> m_translationManager;
    std::optional<GameFileStore> m_gameFileStore;
    std::optional<SessionManager> m_sessionManager;
    // What the runtime coordinator sees of the input editor until the input binding model arrives.
    std::optional<InputModelRuntimeLink> m_runtimeInput;
    // The managed library mode only; null otherwise.
    std::unique_ptr<runtime::RuntimeCoordinator> m_packageRuntime;
    std::optional<TrayController> m_trayController;
    std::optional<StartupNavigation> m_startupNavigation;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    std::unique_ptr<OverlayController> m_overlayController;
    std::unique_ptr<StatisticsController> m_statisticsController;
};

} // namespace orvanel::startup
