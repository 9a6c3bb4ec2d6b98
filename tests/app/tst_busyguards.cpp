/*
 * Checks the startup busy guards, each built by a function in guards from a GuardLinks set of
 * callbacks and returning an empty string when an action may go ahead or a refusal text when it
 * may not. FakeGraph answers every link from one set of condition names and logs the side effects
 * and queries the guards make. Data-driven rows set conditions only after the links are handed
 * out, call one guard through callGuard, and compare the text and the logged actions. They also
 * require each refusal to have a Chinese entry. Further tests cover the coordinator's answer to
 * imports, the release token check, a GuardLinks with no callbacks, repeated shutdown polls, and
 * the quit guard over a QML object.
 */
#include "busyguards.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QTest>
#include <QTranslator>

using namespace orvanel::startup;

namespace {

// Stands in for the objects the guards consult: each condition is one flag, and the two actions
// the update's shutdown status takes are recorded.
struct FakeGraph {
    // Names of the flags that currently hold; each predicate made by flag() looks its name up here
    // at call time, so edits after links() still take effect.
    QSet<QString> conditions;
    // Returned by the activeSessions link; rows set 1 or 2 to show that shutdownStatus waits for
    // games while applyGuard ignores them.
    int activeSessions = 0;
    // Answer of the maintenanceBlocker link; left empty, the coordinator raises no objection.
    QString maintenanceBlocker;
    // Call-order log of the action and query links; tests compare it whole, so any unexpected call
    // fails the row.
    QStringList actions;
    // How many closeEditor calls the input editor needs before it has let go; -1 never.
    int editorLetsGoAfter = -1;

    bool holds(const QString &condition) const { return conditions.contains(condition); }

    // Every lambda captures this, so the FakeGraph must outlive the returned links and any guard
    // built from them.
    GuardLinks links()
    {
        GuardLinks links;
        // Returns a predicate for a literal name; the pointer is to a string literal, so it stays
        // valid for the whole run.
        const auto flag = [this](const char *name) { return [this, name] { return holds(QLatin1String(name)); }; };
        links.packageOperationRunning = flag("package");
        links.feedBusy = flag("feed");
        links.updaterBusy = flag("updater");
        links.updateApplying = flag("applying");
        links.reportOperationRunning = flag("report");
        links.inputDirty = flag("inputDirty");
        links.inputBusy = flag("inputBusy");
        links.inputEditorHoldsSession = flag("inputEditor");
        // Logged on every call; with editorLetsGoAfter at 2 the first call drops it to 1 and the
        // second to 0, removing inputEditor. At -1 or 0 the condition never clears.
        links.closeInputEditor = [this] {
            actions << QStringLiteral("closeEditor");
            if (editorLetsGoAfter > 0 && --editorLetsGoAfter == 0)
                conditions.remove(QStringLiteral("inputEditor"));
        };
        links.activeSessions = [this] { return activeSessions; };
        // An empty condition set therefore counts as a launch with a runtime coordinator.
        links.runtimeCoordinatorExists = [this] { return !holds(QStringLiteral("developmentLaunch")); };
        links.maintenanceBlocker = [this](const QString &systemId) {
            // The system id is logged so rows can tell whether importGuard got as far as the
            // coordinator.
            actions << QStringLiteral("maintenanceBlocker ") + systemId;
            return maintenanceBlocker;
        };
        links.verifyReleaseToken = [this](const QVariantMap &token) {
            // Logs the token's feed value and accepts every token with an empty string.
            actions << QStringLiteral("verifyReleaseToken ") + token.value(QStringLiteral("feed")).toString();
            return QString();
        };
        // Each core gets a command flag, a process flag and an action that logs leaving the tools
        // for its client, so rows see which core shutdownStatus released.
        links.igsCore = {flag("igsCommand"), flag("igsProcess"), [this] { actions << QStringLiteral("leaveTools igspc"); }};
        links.viperCore = {flag("viperCommand"), flag("viperProcess"),
                           [this] { actions << QStringLiteral("leaveTools konami-viper"); }};
        return links;
    }
};

// Calls the guard of that member name as its receiver would.
QString callGuard(const QString &guard, GuardLinks &links)
{
    // Builds a fresh guard from the links on each call; importGuard is always asked about
    // konami-viper, which the idle rows expect in the log.
    if (guard == QLatin1String("packageGuard"))
        return guards::packageGuard(links)();
    if (guard == QLatin1String("changeGuard"))
        return guards::changeGuard(links)();
    if (guard == QLatin1String("clearGuard"))
        return guards::clearGuard(links)();
    if (guard == QLatin1String("importGuard"))
        return guards::importGuard(links)(QStringLiteral("konami-viper"));
    if (guard == QLatin1String("updateGuard"))
        return guards::updateGuard(links)();
    if (guard == QLatin1String("applyGuard"))
        return guards::applyGuard(links)();
    if (guard == QLatin1String("shutdownStatus"))
        return guards::shutdownStatus(links)();
    // An unknown name aborts, so a misspelt guard in the data cannot pass silently.
    qFatal("no guard %s", qPrintable(guard));
}

// The program's Chinese catalogue.
const QTranslator &chinese()
{
    static QTranslator catalogue;
    // Loaded once, on first use; a failed load only warns, and the empty catalogue then returns no
    // translations, so every refusal row fails its Chinese check.
    static const bool loaded = catalogue.load(QStringLiteral(":/i18n/orvanel_zh_CN.qm"));
    if (!loaded)
        qWarning("The Chinese catalogue is not among the resources");
    return catalogue;
}

// The seven names callGuard accepts; each also gets an idle row in conditions_data and
// unsetLinks_data.
const QStringList kBusyGuards{"packageGuard", "changeGuard", "clearGuard", "importGuard",
                              "updateGuard", "applyGuard", "shutdownStatus"};

} // namespace

class tst_BusyGuards : public QObject
{
    Q_OBJECT

    QQmlEngine m_engine;

    // A stand-in for the main window: a QML object whose confirmInputQuit() is given as source.
    std::unique_ptr<QObject> mainWindow(const QByteArray &function)
    {
        QQmlComponent component(&m_engine);
        // Wraps the given function in a QtObject; with no URL the component is compiled from this
        // text alone.
        component.setData("import QtQml\nQtObject {\n" + function + "\n}\n", QUrl());
        std::unique_ptr<QObject> window(component.create());
        // On a compile error the reason is logged and a null pointer returned, which the callers'
        // QVERIFY rejects.
        if (!window)
            qWarning() << component.errorString();
        return window;
    }

private slots:
    // Each guard checks its conditions in a fixed order; the first that holds gives the text.
    void conditions_data()
    {
        QTest::addColumn<QString>("guard");
        QTest::addColumn<QStringList>("conditions");
        QTest::addColumn<int>("activeSessions");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("actions");

        // Actions default to none and sessions to 0; an empty text means the guard lets the action
        // proceed.
        const auto row = [](const char *name, const char *guard, const QStringList &conditions, const char *text,
                            const QStringList &actions = {}, int sessions = 0) {
            QTest::newRow(name) << QString::fromLatin1(guard) << conditions << sessions << QString::fromUtf8(text) << actions;
        };
        for (const QString &guard : kBusyGuards) {
            const QByteArray name = guard.toLatin1() + ": nothing runs";
            // With nothing set every guard allows; importGuard still consults the coordinator, so
            // its log holds one maintenanceBlocker call.
            QTest::newRow(name.constData()) << guard << QStringList() << 0 << QString()
                                            << (guard == QLatin1String("importGuard")
                                                    ? QStringList{"maintenanceBlocker konami-viper"} : QStringList());
        }

        const char *waitPackage = "Wait for the current package operation";
        row("packageGuard: package operation", "packageGuard", {"package"}, waitPackage);
        // packageGuard looks only at the package flag.
        row("packageGuard: feed and updater do not block it", "packageGuard", {"feed", "updater", "applying"}, "");

        const char *waitChange = "Wait for the current operation before changing update preferences";
        row("changeGuard: package operation", "changeGuard", {"package"}, waitChange);
        row("changeGuard: feed refresh", "changeGuard", {"feed"}, waitChange);
        row("changeGuard: updater", "changeGuard", {"updater"}, waitChange);
        row("changeGuard: reports and input do not block it", "changeGuard", {"report", "inputDirty"}, "");

        const char *waitClear = "Wait for the current operation before clearing downloads";
        row("clearGuard: package operation", "clearGuard", {"package"}, waitClear);
        row("clearGuard: feed download", "clearGuard", {"feed"}, waitClear);
        row("clearGuard: updater", "clearGuard", {"updater"}, waitClear);

        const char *managedOnly = "Import is available in the managed portable application";
        const char *waitInstall = "Wait for the current installation or update";
        // A development launch refuses imports before any busy check, even while package and
        // applying hold.
        row("importGuard: development launch, even while idle", "importGuard", {"developmentLaunch"}, managedOnly);
        row("importGuard: development launch before a running install", "importGuard",
            {"developmentLaunch", "package", "applying"}, managedOnly);
        row("importGuard: package operation", "importGuard", {"package"}, waitInstall);
        row("importGuard: update applied", "importGuard", {"applying"}, waitInstall);
        // The updater alone does not block imports; the guard falls through to the coordinator,
        // whose empty answer lets the import go.
        row("importGuard: a busy updater that does not apply", "importGuard", {"updater"}, "",
            {"maintenanceBlocker konami-viper"});

        row("updateGuard: update applied", "updateGuard", {"applying"}, "Application update is being applied");
        row("updateGuard: a busy updater that does not apply", "updateGuard", {"updater"}, "");

        const char *waitReport = "Wait for the report operation to finish";
        const char *saveInput = "Save or discard the input changes to continue";
        // applyGuard checks report, then package, then unsaved or busy input; its package text
        // differs from packageGuard's.
        row("applyGuard: report before package", "applyGuard", {"report", "package", "inputDirty"}, waitReport);
        row("applyGuard: package before input", "applyGuard", {"package", "inputDirty"},
            "Wait for the package operation to finish");
        row("applyGuard: unsaved input", "applyGuard", {"inputDirty"}, saveInput);
        row("applyGuard: input being saved", "applyGuard", {"inputBusy"}, saveInput);
        row("applyGuard: running games do not block it", "applyGuard", {}, "", {}, 2);

        const char *waitGames = "Waiting for games to exit";
        // An active session wins: the guard waits for games and takes no action, though the editor
        // and the igspc process hold.
        row("shutdownStatus: games first, and nothing is done", "shutdownStatus",
            {"inputDirty", "inputEditor", "igsProcess"}, waitGames, {}, 1);
        row("shutdownStatus: unsaved input before busy input", "shutdownStatus", {"inputDirty", "inputBusy"}, saveInput);
        row("shutdownStatus: busy input", "shutdownStatus", {"inputBusy", "inputEditor"}, "Waiting for input settings");
        // The editor is closed and reported; the igspc command behind it is not reached on this
        // poll.
        row("shutdownStatus: the editor is closed", "shutdownStatus", {"inputEditor", "igsCommand"},
            "Closing input settings", {"closeEditor"});
        row("shutdownStatus: igspc command", "shutdownStatus", {"igsCommand", "viperProcess"}, "Waiting for core settings");
        // igspc is released before viper, and only one core per poll.
        row("shutdownStatus: igspc core released first", "shutdownStatus", {"igsProcess", "viperProcess"},
            "Releasing the core", {"leaveTools igspc"});
        row("shutdownStatus: an idle igspc client, a running viper core", "shutdownStatus", {"viperProcess"},
            "Releasing the core", {"leaveTools konami-viper"});
        row("shutdownStatus: a command of the viper client", "shutdownStatus", {"viperCommand", "viperProcess"},
            "Waiting for core settings");
        // Feed, package and report activity do not hold the shutdown.
        row("shutdownStatus: a busy feed does not hold the update", "shutdownStatus", {"feed", "package", "report"}, "");
    }

    void conditions()
    {
        QFETCH(QString, guard);
        QFETCH(QStringList, conditions);
        QFETCH(int, activeSessions);
        QFETCH(QString, text);
        QFETCH(QStringList, actions);

        // The conditions change after the links are handed out: guards read at every call.
        FakeGraph graph;
        // Links are taken before the conditions are set, showing guards read the graph on each
        // call rather than when built.
        GuardLinks links = graph.links();
        graph.conditions = QSet<QString>(conditions.cbegin(), conditions.cend());
        graph.activeSessions = activeSessions;
        QCOMPARE(callGuard(guard, links), text);
        QCOMPARE(graph.actions, actions);
        // The pages show a refusal through the catalogue: it must read in Chinese there.
        if (!text.isEmpty())
            QVERIFY2(!chinese().translate("Orvanel", text.toUtf8().constData()).isEmpty(), qPrintable(text));
    }

    // With the runtime coordinator's answer as the last word of the import guard.
    void importGuardAsksTheCoordinator()
    {
        FakeGraph graph;
        GuardLinks links = graph.links();
        // Built while the blocker is still empty; the later answer is returned, so the coordinator
        // is asked at call time with the given system id.
        const ImportGuard guard = guards::importGuard(links);
        graph.maintenanceBlocker = QStringLiteral("Stop the running game first");
        QCOMPARE(guard(QStringLiteral("igspc")), QStringLiteral("Stop the running game first"));
        QCOMPARE(graph.actions, QStringList{"maintenanceBlocker igspc"});
    }

    void releaseTokenCheckAsksTheFeed()
    {
        FakeGraph graph;
        GuardLinks links = graph.links();
        // Replaces the logging link after links(), showing releaseTokenCheck passes the token map
        // through and returns whatever the link answers.
        links.verifyReleaseToken = [](const QVariantMap &token) {
            return token.value(QStringLiteral("feed")) == QLatin1String("current") ? QString()
                                                                                   : QStringLiteral("The release feed has changed");
        };
        const ReleaseTokenCheck check = guards::releaseTokenCheck(links);
        QCOMPARE(check({{"feed", "current"}}), QString());
        QCOMPARE(check({{"feed", "old"}}), QStringLiteral("The release feed has changed"));
    }

    // A graph whose objects are not all built: links left empty read as idle, so every operation
    // may start, except imports, which need a runtime coordinator.
    void unsetLinks_data()
    {
        QTest::addColumn<QString>("guard");
        QTest::addColumn<QString>("text");
        for (const QString &guard : kBusyGuards) {
            QTest::newRow(guard.toLatin1().constData())
                << guard << (guard == QLatin1String("importGuard")
                                 ? QStringLiteral("Import is available in the managed portable application") : QString());
        }
    }

    void unsetLinks()
    {
        QFETCH(QString, guard);
        QFETCH(QString, text);
        // Default-constructed, with every callback left empty.
        GuardLinks links;
        QCOMPARE(callGuard(guard, links), text);
        // With no verify link, any token is accepted.
        QCOMPARE(guards::releaseTokenCheck(links)({{"feed", "any"}}), QString());
    }

    // Every poll closes the editor again until it has let go; then the update goes on.
    void shutdownStatusPollsUntilTheEditorLetsGo()
    {
        FakeGraph graph;
        GuardLinks links = graph.links();
        const BusyGuard poll = guards::shutdownStatus(links);
        // Trace: poll one closes and counts down to 1; poll two closes and removes inputEditor but
        // still reports closing; poll three finds nothing and closes no more.
        graph.conditions = {QStringLiteral("inputEditor")};
        graph.editorLetsGoAfter = 2;
        QCOMPARE(poll(), QStringLiteral("Closing input settings"));
        QCOMPARE(poll(), QStringLiteral("Closing input settings"));
        QCOMPARE(poll(), QString());
        QCOMPARE(graph.actions, (QStringList{"closeEditor", "closeEditor"}));
    }

    void quitGuard_data()
    {
        QTest::addColumn<QByteArray>("function");
        QTest::addColumn<bool>("mayQuit");
        QTest::addColumn<QString>("warning");
        // True from confirmInputQuit refuses the quit; false, no value or a missing function allow
        // it.
        QTest::newRow("an input page asks to confirm") << QByteArray("function confirmInputQuit() { return true }")
                                                        << false << QString();
        QTest::newRow("no input page needs attention") << QByteArray("function confirmInputQuit() { return false }")
                                                       << true << QString();
        QTest::newRow("no answer") << QByteArray("function confirmInputQuit() {}") << true << QString();
        QTest::newRow("a shell without the function") << QByteArray("function somethingElse() { return true }") << true
                                                      << QString();
        // A thrown error allows the quit and is logged as a warning holding its message.
        QTest::newRow("the function fails") << QByteArray("function confirmInputQuit() { throw new Error('broken') }")
                                            << true << QStringLiteral("broken");
    }

    void quitGuard()
    {
        QFETCH(QByteArray, function);
        QFETCH(bool, mayQuit);
        QFETCH(QString, warning);

        const std::unique_ptr<QObject> window = mainWindow(function);
        QVERIFY(window);
        int shown = 0;
        // Counts calls of the show callback.
        const QuitGuard guard = guards::quitGuard(window.get(), [&shown] { ++shown; });
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));
        QCOMPARE(guard(), mayQuit);
        // A refused quit brings the window forward, so the user can answer the input page.
        QCOMPARE(shown, mayQuit ? 0 : 1);
    }

    void quitGuardWithoutMainWindow()
    {
        int shown = 0;
        // Default-constructed so it can outlive the scope that assigns it.
        QuitGuard guard;
        {
            const std::unique_ptr<QObject> window = mainWindow("function confirmInputQuit() { return true }");
            guard = guards::quitGuard(window.get(), [&shown] { ++shown; });
            // The page asks to confirm, so the quit is refused and the window is shown once.
            QCOMPARE(guard(), false);
        }
        // Once the window is destroyed the guard allows the quit without showing anything, so the
        // count stays at one.
        QCOMPARE(guard(), true);
        QCOMPARE(shown, 1);
        // A null window with an empty callback allows the quit.
        QCOMPARE(guards::quitGuard(nullptr, {})(), true);
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(tst_BusyGuards)
#include "tst_busyguards.moc"
