#include "qmain.h"

#include "appupdater.h"
#include "backend.h"
#include "crashreporting.h"
#include "embeddedfonts.h"
#include "firstframereplay.h"
#include "frontendlog.h"
#include "runcontext.h"
#include "scratchroots.h"
#include "selftestdispatch.h"
#include "settingsmodel.h"
#include "singleinstance.h"
#include "translationmanager.h"
#include "platform/startuplocation.h"
#include "platform/storageroots.h"
#include "platform/terminationsignals.h"
#include "platform/writesignals.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>

#include <cstdio>
#include <cstring>

namespace {

Q_LOGGING_CATEGORY(lcStartup, "orvanel.startup")

// The application's version. A test build's second program runs as another one (qMainWithVersion);
// nothing else changes it.
const char *applicationVersion = "0.1.4";

using namespace orvanel;
using namespace orvanel::startup;

// The updater framework starts the program with one of these as the first argument around an
// install, update or removal; the program then has nothing to do.
bool isUpdaterHookArgument(const char *argument)
{
    for (const char *hook : {"--veloapp-obsolete", "--veloapp-updated", "--veloapp-install", "--veloapp-uninstall"}) {
        if (std::strcmp(argument, hook) == 0)
            return true;
    }
    return false;
}

// A warning the user must read before the run ends. Always on stderr; as a box only on a platform
// that shows windows, because an automated run on the offscreen platform could never close it.
void showStartupWarning(const QString &title, const QString &text)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
    std::fflush(stderr);
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    QMessageBox::warning(nullptr, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

#ifdef ORVANEL_TEST_BUILD
// Compiled into test builds only: the start-up benchmark times a run to its first frame. The run
// says so on stdout and ends there, so its peak memory is that of the start-up alone.
void exitOnFirstFrameWhenAsked(QObject *root)
{
    auto *window = qobject_cast<QQuickWindow *>(root);
    if (!window || qEnvironmentVariableIsEmpty("ORVANEL_TEST_EXIT_ON_FIRST_FRAME"))
        return;
    // The benchmark's floor asks for what this frame shows, as plain items.
    exitOnFirstFrame(window, qEnvironmentVariable("ORVANEL_TEST_FIRST_FRAME_DOCUMENT"));
}
#endif

} // namespace

int qMain(int argc, char **argv)
{
    if (argc > 1 && isUpdaterHookArgument(argv[1]))
        return exitcode::kSuccess;
    if (!platform::checkStartupLocation())
        return exitcode::kStartupLocation;
    AppUpdater::runStartupHooks();
    // A write past the file-size limit or into a closed pipe (a core's standard input, a full
    // overlay file) must fail with an error the operation reports, not end the program.
    platform::reportWriteSignalsAsErrors();

    // Styles are chosen before the application object exists, or Qt Quick Controls ignores them.
    QQuickStyle::setFallbackStyle(QStringLiteral("Fusion"));
    QQuickStyle::setStyle(QStringLiteral("OrvanelStyle"));

    QApplication app(argc, argv);
    // Closing the main window is the close behaviour's decision, not the end of the run.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // The cache root's default depends on these names.
    QCoreApplication::setOrganizationName(QStringLiteral("Orvanel"));
    QCoreApplication::setApplicationName(QStringLiteral("Orvanel"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(applicationVersion));
    if (QGuiApplication::desktopFileName().isEmpty()
        && !QStandardPaths::locate(QStandardPaths::ApplicationsLocation, QStringLiteral("orvanel.desktop")).isEmpty())
        QGuiApplication::setDesktopFileName(QStringLiteral("orvanel"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/branding/orvanel.svg")));
    // Before anything lays out text: the interface asks for these families by name.
    registerEmbeddedFonts();
#ifdef ORVANEL_TEST_BUILD
    // The start-up benchmark's floor: the first frame that another run wrote, shown as plain items
    // by this same program with nothing else built.
    if (const QString replay = qEnvironmentVariable("ORVANEL_TEST_FIRST_FRAME_REPLAY"); !replay.isEmpty())
        return replayFirstFrame(app, replay);
#endif
    platform::TerminationSignals termination;
    QObject::connect(&termination, &platform::TerminationSignals::terminationRequested, &app, &QCoreApplication::quit);

    const RunContext run = RunContext::fromArguments(QCoreApplication::arguments());

    // A self-test run keeps off the user's storage: before the journal or any store opens, every
    // root the caller left unset moves into a scratch folder, which goes with the run unless a
    // later run reads what this one leaves.
    std::unique_ptr<selftest::ScratchRoots> scratchRoots;
    if (run.selfTestRun) {
        scratchRoots = selftest::ScratchRoots::create(run.navigationStateIndex >= 0,
                                                      selftest::ScratchRoots::sharingFor(run.arguments));
        if (!scratchRoots)
            return exitcode::kFixtureFailed;
    }

    SingleInstance singleInstance(SingleInstance::instanceDirectory());
    if (!run.selfTestRun) {
        switch (singleInstance.acquire()) {
        case SingleInstance::ActivatedOther:
            return exitcode::kSuccess;
        case SingleInstance::Failed: {
            // This start ends before its settings are loaded, and with them the interface's
            // catalogue: the reason still reads in the language the interface would have used.
            const TranslationManager catalogue(SettingsModel::storedLanguage());
            showStartupWarning(QStringLiteral("Orvanel"), singleInstance.errorText());
            // An instance that runs but does not answer still owns the user's storage: this start
            // ends as one that handed over, with nothing started.
            return singleInstance.runningElsewhere() ? exitcode::kSuccess : exitcode::kFailure;
        }
        default:
            break;
        }
    }

    FrontendLog journal(!run.selfTestRun);
    if (scratchRoots)
        scratchRoots->log();
    if (!run.selfTestRun) {
        // After the journal, so that the crash reporter can be told the run's id.
        startCrashReporting(QStringLiteral("frontend"), QDir(platform::stateRoot()).filePath(QStringLiteral("diagnostics")));
        setCrashReportSession(FrontendLog::currentRunId());
    }

    Backend::registerQmlTypes();
    Backend backend(run, singleInstance);
    if (const std::optional<int> code = backend.build())
        return *code;

    QQmlApplicationEngine &engine = backend.createEngine();
    engine.load(Backend::mainComponentUrl());
    // The engine has reported why through its own warnings.
    if (engine.rootObjects().isEmpty())
        return exitcode::kFailure;
    backend.attachMainWindow(engine.rootObjects().constFirst());
    qCInfo(lcStartup) << "Main window loaded";
#ifdef ORVANEL_TEST_BUILD
    exitOnFirstFrameWhenAsked(engine.rootObjects().constFirst());
#endif

    // The scenario drivers and the screenshot mode's options; it goes before the back end.
    selftest::SelfTestDispatch selfTest(backend.selfTestObjects());
    if (const std::optional<int> code = selfTest.start())
        return *code;

    // Every object above is a local: leaving this function destroys them in reverse order, so
    // the self-test drivers, the back end and QML go first, then the journal records the run as
    // stopped, the single-instance lock is released, the scratch roots of a self-test run are
    // removed, and the application object goes last.
    return app.exec();
}

#if defined(ORVANEL_TEST_BUILD) && ORVANEL_TEST_BUILD
int qMainWithVersion(int argc, char **argv, const char *version)
{
    applicationVersion = version;
    return qMain(argc, argv);
}
#endif
