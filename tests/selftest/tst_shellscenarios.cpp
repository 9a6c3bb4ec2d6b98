// The shell, start-up, update and screenshot library scenarios on scripted windows: the smoke
// test's pointer schedule and title check, the daily notice, the test-build lock-out, the file
// picker without its page, the update hover and the screenshot library's size and captures.
#include "filepickercheck.h"
#include "scenariofixtures.h"
#include "scriptedwindow.h"
#include "selftestexit.h"
#include "shellscenarios.h"
#include "startscenarios.h"
#include "testbuildcheck.h"
#include "updatescenarios.h"

#include <QDir>
#include <QFileInfo>
#include <QQmlContext>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel::selftest;
using namespace selftesttest;

// Each test builds a window from a QML snippet, starts a check or a StepDriver over a scenario,
// ticks it, and then compares the exit codes, log lines, files or script calls that result. The
// snippets define the step functions the scenarios call, such as smokeStep or firstUseCheckStep,
// and often record each call in a calls array that the test inspects afterwards. Run gathers the
// exit codes through the SelfTestExit callback, and MessageLog gathers the messages logged while
// it lives. Data tables pair each setup with its expected code and message. Registering
// std::optional<QSize> lets the screenshot size table carry "no size" as a column value.
Q_DECLARE_METATYPE(std::optional<QSize>)

namespace {

// Collects every exit code a scenario reports. Most tests expect exactly one entry, which shows
// that a scenario exits once and then stops.
struct Run {
    QList<int> codes;
    // The callback appends through the captured this pointer, so a Run is used where it is
    // declared and never copied.
    SelfTestExit exit{[this](int code) { codes << code; }};
};

// Ticks at most the given count, stopping as soon as the exit is finished. A scenario that never
// exits leaves codes empty, and the test's comparison then fails instead of hanging.
void tickDriver(StepDriver &driver, SelfTestExit &exit, int ticks)
{
    for (int i = 0; i < ticks && !exit.finished(); ++i)
        driver.tick();
}

// The session manager of the smoke run's two games: each is still starting for a number of reads
// of its state (-1: for ever), as a core does on a busy machine, or has stopped.
class SmokeSessions : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int activeCount READ activeCount CONSTANT)

public:
    // Set to 0 by the test once the games should count as stopped. The script's step 25 waits on
    // this value.
    int active = 2;
    // Holds, for each game id, how many more reads answer Starting; -1 means Starting for ever. An
    // id with no entry is inserted as 0 by operator[] and so reads Running at once.
    QHash<QString, int> startingReads;
    int activeCount() const { return active; }
    // With 2 reads left, the first read answers Starting and leaves 1, the second answers Starting
    // and leaves 0, and the third answers Running. A value of -1 is never decremented, so that
    // game never leaves Starting.
    Q_INVOKABLE QVariantMap gameState(const QString &gameId)
    {
        int &reads = startingReads[gameId];
        const bool starting = reads != 0;
        if (reads > 0)
            --reads;
        return {{QStringLiteral("state"), starting ? QStringLiteral("Starting") : QStringLiteral("Running")}};
    }
};

} // namespace

// Each *_data slot feeds the slot of the same name without the suffix, which runs once per row.
class tst_ShellScenarios : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a step number and the actions expected at it, written as "kind name". The
    // name is empty when an action has no named target, which leaves a trailing space.
    void smokePointerSchedule_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QStringList>("actions");

        // Step 45 stands for the steps that carry no pointer action.
        QTest::newRow("most steps act on nothing") << 45 << QStringList();
        QTest::newRow("46 hovers the minimise button") << 46 << QStringList{"hover minimizeWindowButton"};
        QTest::newRow("51 releases outside") << 51 << QStringList{"outside "};
        QTest::newRow("57 releases outside, then turns keyboard navigation on")
            << 57 << QStringList{"outside ", "tab "};
        QTest::newRow("67 releases on the third system") << 67 << QStringList{"release systemPicker:option:2"};
        QTest::newRow("86 releases, then hovers maximise") << 86
                                                            << QStringList{"outside ", "hover maximizeWindowButton"};
        QTest::newRow("126 releases in the quit button's window")
            << 126 << QStringList{"outside quitApplicationButton"};
        // The settings and systems rows name a round and a phase. This fixes how step numbers map
        // onto the repeated rounds, for example step 184 being phase 17 and step 185 phase 18 of
        // round 2.
        QTest::newRow("settings round 1, phase 2") << 145 << QStringList{"press backButton"};
        QTest::newRow("settings round 2, phase 17")
            << 184 << QStringList{"release settingInput:emulation.speedLimit:increase"};
        QTest::newRow("settings round 2 ends at phase 18") << 185 << QStringList{"outside "};
        QTest::newRow("after the settings rounds") << 190 << QStringList();
        QTest::newRow("systems round 1, phase 6") << 197 << QStringList{"press systemPicker:option:2"};
        QTest::newRow("systems round 2, phase 8") << 209 << QStringList{"outside "};
        QTest::newRow("the last step") << 210 << QStringList();
    }

    void smokePointerSchedule()
    {
        QFETCH(int, step);
        QFETCH(QStringList, actions);
        // Kinds are printed by indexing this table, so its order is the order this test expects of
        // PointerAction's kind values.
        static const char *const kinds[] = {"hover", "press", "release", "outside", "tab"};
        QStringList seen;
        for (const PointerAction &action : smokePointerActions(step))
            seen << QString::fromLatin1(kinds[action.kind]) + QLatin1Char(' ') + action.name;
        QCOMPARE(seen, actions);
    }

    // Each body is appended to a script whose smokeStep passes every step below 47. failedStep is
    // the last step the script should have recorded.
    void smokeFailures_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("failedStep");
        QTest::addColumn<QString>("warning");

        // The title check always passes, but no item carries the name needed to hover at step 46,
        // so the run stops there.
        QTest::newRow("a missing pointer target")
            << QByteArray("function smokeTitleButtons() { return true }") << 46
            << "Pointer target is missing or hidden: \"minimizeWindowButton\"";
        // calls fills up as steps run, so the check starts failing once calls holds three entries,
        // and the run stops at step 2.
        QTest::newRow("a title button check that fails")
            << QByteArray("function smokeTitleButtons() { return calls.length < 3 }") << 2
            << "Title button immediate fill check failed: 2";
        // With the button present, step 46 gets through its pointer action, and step 47's own
        // false result is what fails.
        QTest::newRow("a step that fails")
            << QByteArray("function smokeTitleButtons() { return true }\n"
                          "Item { objectName: \"minimizeWindowButton\"; width: 10; height: 10 }")
            << 46 << "UI smoke step failed: 47";
    }

    void smokeFailures()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, failedStep);
        QFETCH(QString, warning);
        ScriptedWindow scripted("property var calls: []\n"
                                "function smokeStep(step) { calls.push(step); return step < 47 }\n"
                                + body);
        QVERIFY2(scripted.window(), qPrintable(scripted.errors()));
        Run run;
        MessageLog log;
        StepDriver driver(smokeScenario(scripted.window(), run.exit), {{}, scripted.window(), {}}, run.exit);
        tickDriver(driver, run.exit, 100);
        QCOMPARE(run.codes, QList<int>{1});
        QVERIFY2(log.lines(QStringLiteral("warning")).contains(warning), qPrintable(log.lines().join('\n')));
        // When the step's own result fails, the last recorded call is that step, 47. Otherwise it
        // is the step at which the pointer or title check stopped the run.
        QCOMPARE(scripted.window()->property("calls").toList().last().toInt(),
                 warning.startsWith("UI smoke") ? 47 : failedStep);
    }

    // A press while the page stack still runs a transition would be dropped: the pointer waits for
    // the stack, and the step after the press sees the item pressed.
    void smokePressWaitsForThePageStack()
    {
        // pageStackBusy answers true while busyChecks counts 3, 2 and 1, then false as the count
        // passes 0 to -1. Only at -1 does the area become enabled, so a press sent earlier would
        // land on a disabled item. Step 48 passes only if the area is then held pressed, and step
        // 49 fails on purpose to end the run.
        ScriptedWindow scripted("property var calls: []\n"
                                "property int busyChecks: 3\n"
                                "function pageStackBusy() { return busyChecks-- > 0 }\n"
                                "function smokeTitleButtons() { return true }\n"
                                "function smokeStep(step) { calls.push(step); return step === 48 ? area.pressed : step < 49 }\n"
                                "MouseArea { id: area; objectName: \"minimizeWindowButton\"; width: 10; height: 10;"
                                " enabled: busyChecks < 0 }\n");
        QVERIFY2(scripted.window(), qPrintable(scripted.errors()));
        // The window must be exposed before synthetic pointer events reach the MouseArea.
        QVERIFY(QTest::qWaitForWindowExposed(scripted.window()));
        Run run;
        MessageLog log;
        StepDriver driver(smokeScenario(scripted.window(), run.exit), {{}, scripted.window(), {}}, run.exit);
        tickDriver(driver, run.exit, 100);
        QCOMPARE(run.codes, QList<int>{1});
        // Reaching step 49 shows that step 48 saw the area pressed.
        QVERIFY2(log.lines(QStringLiteral("warning")).contains("UI smoke step failed: 49"), qPrintable(log.lines().join('\n')));
    }

    // The step that stops the two games waits until both have started, however long a busy
    // machine takes (longer here than the ticks any other wait is granted), and fails when either
    // is still starting once the wait is over; the step that finds them stopped waits until no
    // game is active. The scripted step looks at the first game only, as the shell's step does.
    void smokeWaitsForTheGames_data()
    {
        // The reads columns seed SmokeSessions per game. stoppedAfterReads is the number of ticks
        // after step 21 during which the games still count as active.
        QTest::addColumn<int>("firstStartingReads");
        QTest::addColumn<int>("secondStartingReads");
        QTest::addColumn<int>("stoppedAfterReads");
        QTest::addColumn<QString>("failure");

        const QString passed = QStringLiteral("UI smoke step failed: 26"); // where the script ends
        const QString stopFailed = QStringLiteral("UI smoke step failed: 18");
        QTest::newRow("started at once") << 0 << 0 << 0 << passed;
        QTest::newRow("a slow start") << 30 << 0 << 0 << passed;
        QTest::newRow("a slow start of the second game") << 0 << 30 << 0 << passed;
        QTest::newRow("a slow stop") << 0 << 0 << 30 << passed;
        // A game whose start never ends makes the stop step fail at 18, whichever of the two games
        // it is.
        QTest::newRow("the second game's start never ends") << 0 << -1 << 0 << stopFailed;
        QTest::newRow("the first game's start never ends") << -1 << 0 << 0 << stopFailed;
    }

    void smokeWaitsForTheGames()
    {
        QFETCH(int, firstStartingReads);
        QFETCH(int, secondStartingReads);
        QFETCH(int, stoppedAfterReads);
        QFETCH(QString, failure);
        ScriptedWindow scripted("property var calls: []\n"
                                "function smokeTitleButtons() { return true }\n"
                                "function smokeStep(step) {\n"
                                "    calls.push(step)\n"
                                "    if (step === 18)\n"
                                "        return sessionManager.gameState(\"igspc.rf5-m102cn\").state === \"Running\"\n"
                                "    if (step === 25)\n"
                                "        return sessionManager.activeCount === 0\n"
                                "    return step < 26\n"
                                "}\n");
        QVERIFY2(scripted.window(), qPrintable(scripted.errors()));
        // Exposing the sessions as sessionManager in the root context lets the script's steps 18
        // and 25 query this same object.
        SmokeSessions sessions;
        sessions.startingReads.insert(QStringLiteral("igspc.rf5-m102cn"), firstStartingReads);
        sessions.startingReads.insert(QStringLiteral("konami-viper.p9112-japan"), secondStartingReads);
        scripted.engine().rootContext()->setContextProperty(QStringLiteral("sessionManager"), &sessions);
        Run run;
        MessageLog log;
        StepDriver driver(smokeScenario(scripted.window(), run.exit), {{}, scripted.window(), {}}, run.exit);
        int ticks = 0;
        // 200 ticks allow the slow rows' 30 reads as well as a wait longer than 100 ticks.
        for (; ticks < 200 && !run.exit.finished(); ++ticks) {
            // The games stop once step 21 has asked them to, after as many ticks as the row says.
            const QVariantList calls = scripted.window()->property("calls").toList();
            // The decrement comes after the comparison, so a row of 30 keeps the games active for
            // 30 ticks and stops them on the 31st, while a row of 0 stops them on the first tick.
            if (!calls.isEmpty() && calls.last().toInt() >= 21 && stoppedAfterReads-- <= 0)
                sessions.active = 0;
            driver.tick();
        }
        QCOMPARE(run.codes, QList<int>{1});
        QVERIFY2(log.lines(QStringLiteral("warning")).contains(failure), qPrintable(log.lines().join('\n')));
        if (failure.endsWith(QLatin1String(": 18"))) {
            // Only once the wait is over, and the step itself is never called.
            QVERIFY2(ticks > 100, qPrintable(QString::number(ticks)));
            QVERIFY(!scripted.window()->property("calls").toList().contains(18));
        }
    }

    // stillDue is what the date callback reports after rendering; true means the notice date was
    // not recorded. critical is the one critical line expected, or empty for none.
    void dailyNotice_data()
    {
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("stillDue");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("critical");

        QTest::newRow("the library held") << "library" << false << 0 << QString();
        QTest::newRow("another section") << "announcements" << false << 1
                                         << "Unexpected startup section \"library\" \"announcements\"";
        QTest::newRow("the date not recorded") << "library" << true << 1
                                               << "Notice date not recorded after rendering";
    }

    void dailyNotice()
    {
        QFETCH(QString, expected);
        QFETCH(bool, stillDue);
        QFETCH(int, code);
        QFETCH(QString, critical);
        // The window always reports the library section, so the "another section" row is the one
        // that mismatches.
        ScriptedWindow scripted("property string currentSection: \"library\"\n");
        Run run;
        MessageLog log;
        DailyNoticeCheck check({{}, scripted.window(), {}}, expected, true, [stillDue] { return stillDue; }, run.exit);
        // One tick short of the hold. A wrong section must already have exited by now, while the
        // other rows must still be waiting.
        for (int i = 0; i < DailyNoticeCheck::kHoldTicks - 1; ++i)
            check.tick();
        if (critical.startsWith("Unexpected")) {
            QCOMPARE(run.codes, QList<int>{code});
        } else {
            QVERIFY(run.codes.isEmpty());
            // The final hold tick is the one that settles the library rows, with exit 0 or, when
            // the date is still due, exit 1.
            check.tick();
            QCOMPARE(run.codes, QList<int>{code});
        }
        QCOMPARE(log.lines(QStringLiteral("critical")), critical.isEmpty() ? QStringList() : QStringList{critical});
    }

    void dailyNoticeLeavesTheAnnouncementsByPointer()
    {
        // The window starts on announcements. Clicking the navigation:library area switches it to
        // library, so a pass shows that the pointer reached that area.
        ScriptedWindow scripted("id: root\n"
                                "property string currentSection: \"announcements\"\n"
                                "MouseArea { objectName: \"navigation:library\"; width: 100; height: 40\n"
                                "    onClicked: root.currentSection = \"library\" }\n");
        QVERIFY2(scripted.window(), qPrintable(scripted.errors()));
        Run run;
        MessageLog log;
        DailyNoticeCheck check({{}, scripted.window(), {}}, QStringLiteral("announcements"), false, {}, run.exit);
        for (int i = 0; i < DailyNoticeCheck::kHoldTicks; ++i)
            check.tick();
        QCOMPARE(run.codes, QList<int>{0});
        QVERIFY(log.lines(QStringLiteral("info")).contains(
            QStringLiteral("Daily startup section held and navigation passed \"announcements\"")));
    }

    void testBuildOutsideATestBuildCallsNothing()
    {
        // Each of check, download and apply bumps calls, so the count shows how many of them a
        // judgement invoked.
        ScriptedWindow scripted("QtObject { objectName: \"updater\"; property int calls: 0\n"
                                "    property bool available: false; property bool busy: false\n"
                                "    function check() { calls++ } function download() { calls++ }"
                                " function apply() { calls++ } }\n");
        QObject *updater = scripted.window()->findChild<QObject *>("updater");
        QVERIFY(updater);
        QObject feed;
        Run run;
        TestBuildCheck check({{}, scripted.window(), {}}, {false, updater, &feed}, run.exit);
        // Outside a test build the judgement exits 7 without touching the updater.
        check.judge();
        QCOMPARE(run.codes, QList<int>{7});
        QCOMPARE(updater->property("calls").toInt(), 0);

        // A test build whose feed does not refuse fails the same way, after calling them.
        Run second;
        // The same updater is reused, so the count of 3 includes nothing from the first judgement,
        // which called none.
        TestBuildCheck tested({{}, scripted.window(), {}}, {true, updater, &feed}, second.exit);
        tested.judge();
        QCOMPARE(second.codes, QList<int>{7});
        QCOMPARE(updater->property("calls").toInt(), 3);
    }

    void filePickerWithoutTheStoragePage()
    {
        // An empty window has no storage page, so the file picker's first pointer target cannot be
        // found.
        ScriptedWindow scripted("");
        Run run;
        MessageLog log;
        FilePickerCheck check({{}, scripted.window(), {}}, [] { return QString(); }, run.exit, nullptr, {0, 0, 0});
        check.start();
        // QTRY_VERIFY spins the event loop until the exit arrives, which also covers a check that
        // finishes from a queued event.
        QTRY_VERIFY(run.exit.finished());
        QCOMPARE(run.codes, QList<int>{1});
        QCOMPARE(log.lines(QStringLiteral("warning")),
                 QStringList{"Pointer target is missing or hidden: \"storageChooseScreenshots\""});
        // No info line shows that the check stopped before reporting any progress.
        QVERIFY(log.lines(QStringLiteral("info")).isEmpty());
    }

    // The rows straddle the boundary: a hint at y 40 passes, while y 39, one pixel higher, fails
    // with code 1.
    void updateHover_data()
    {
        QTest::addColumn<int>("hintY");
        QTest::addColumn<int>("code");

        QTest::newRow("below the title bar") << 40 << 0;
        QTest::newRow("above the title bar's edge") << 39 << 1;
    }

    void updateHover()
    {
        QFETCH(int, hintY);
        QFETCH(int, code);
        QTemporaryDir folder;
        const QString prefix = folder.filePath(QStringLiteral("up"));
        // Every step answers 1. The hint is visible only while the button contains the mouse, so
        // it appears only if the hover really reaches the button.
        ScriptedWindow scripted("function updatePresentationCheckStep(step) { return 1 }\n"
                                "MouseArea { id: button; objectName: \"titleUpdateButton\"; width: 30; height: 30;"
                                " hoverEnabled: true }\n"
                                "Rectangle { objectName: \"titleUpdateHint\"; y: "
                                + QByteArray::number(hintY) + "; width: 40; height: 20; visible: button.containsMouse }\n");
        QVERIFY2(scripted.window(), qPrintable(scripted.errors()));
        Run run;
        MessageLog log;
        // The capture argument makes the check write prefix-N.png files next to the temporary
        // folder's prefix.
        UpdatePresentationCheck check({{"orvanel", "--update-presentation-capture", prefix}, scripted.window(), {}}, run.exit);
        for (int i = 0; i < 30 && !run.exit.finished(); ++i)
            check.tick();
        QCOMPARE(run.codes, QList<int>{code});
        if (code == 0) {
            QVERIFY(QFileInfo::exists(prefix + QStringLiteral("-6.png")));
            QVERIFY(QFileInfo::exists(prefix + QStringLiteral("-8.png")));
            // Three waiting ticks after each hover.
            QCOMPARE(check.ticks(), 10 + 2 * 4);
        } else {
            // The critical line names step 7 as the one that found the hint missing or placed
            // above the title bar.
            QCOMPARE(log.lines(QStringLiteral("critical")),
                     QStringList{"Update presentation UI failed 7 hover hint missing or above title bar"});
        }
    }

    // A false offer must avoid any click and run to the end; an offer with no switch in the window
    // must fail with code 7.
    void updateSettingsClicksOnlyAnOfferedBackup_data()
    {
        QTest::addColumn<bool>("offered");
        QTest::addColumn<int>("code");

        QTest::newRow("not offered: no click") << false << 0;
        QTest::newRow("offered without the switch") << true << 7;
    }

    void updateSettingsClicksOnlyAnOfferedBackup()
    {
        QFETCH(bool, offered);
        QFETCH(int, code);
        ScriptedWindow scripted("function updateSettingsSmokeStep(step) { return true }\n");
        QObject preferences;
        // A plain QObject with a dynamic property stands in as the preferences the scenario reads.
        preferences.setProperty("backupOptionVisible", offered);
        Run run;
        MessageLog log;
        StepDriver driver(updateSettingsScenario(scripted.window(), &preferences, run.exit),
                          {{}, scripted.window(), {}}, run.exit);
        tickDriver(driver, run.exit, 10);
        QCOMPARE(run.codes, QList<int>{code});
        // The offered row stops at step 1, where the switch is missing, and the other row runs
        // through to step 4.
        QCOMPARE(driver.step(), offered ? 1 : 4);
        QVERIFY(log.lines(QStringLiteral("critical")).isEmpty());
    }

    void gpuCapturesWaitForAnIdleCore()
    {
        QTemporaryDir folder;
        const QString prefix = folder.filePath(QStringLiteral("gpu"));
        ScriptedWindow scripted("function gpuSelectionCheckStep(step) { return 1 }\n");
        QObject core;
        // While commandBusy is true the scenario must hold back its captures. After five ticks,
        // capture 3 must not exist yet.
        core.setProperty("commandBusy", true);
        const QStringList arguments{"orvanel", "--gpu-selection-check", "--gpu-selection-capture", prefix};
        Run run;
        StepDriver driver(gpuSelectionScenario(arguments, scripted.window(), &core), {arguments, scripted.window(), {}},
                          run.exit);
        tickDriver(driver, run.exit, 5);
        QVERIFY(!QFileInfo::exists(prefix + QStringLiteral("-3.png")));
        core.setProperty("commandBusy", false);
        // Once the core is idle, 20 more ticks are enough to finish with code 0 and write captures
        // 6 and 9.
        tickDriver(driver, run.exit, 20);
        QCOMPARE(run.codes, QList<int>{0});
        QVERIFY(QFileInfo::exists(prefix + QStringLiteral("-6.png")));
        QVERIFY(QFileInfo::exists(prefix + QStringLiteral("-9.png")));
    }

    void backendFailureNamesTheCoreError()
    {
        // Steps 0 and 1 answer 1 and step 2 answers 4, so the run fails at step 2.
        ScriptedWindow scripted("function backendCheckStep(step) { return step < 2 ? 1 : 4 }\n");
        QObject core;
        core.setProperty("error", QStringLiteral("core refused"));
        Run run;
        MessageLog log;
        StepDriver driver(backendScenario(&core, run.exit), {{}, scripted.window(), {}}, run.exit);
        tickDriver(driver, run.exit, 10);
        QCOMPARE(run.codes, QList<int>{1});
        // The critical line carries the step number and the core's error property in quotes.
        QCOMPARE(log.lines(QStringLiteral("critical")), QStringList{"Backend UI failed 2 \"core refused\""});
    }

    void screenshotLibrarySize_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<std::optional<QSize>>("size");

        QTest::newRow("width and height") << "1280x720" << std::optional<QSize>(QSize(1280, 720));
        QTest::newRow("one number") << "1280" << std::optional<QSize>();
        QTest::newRow("three parts") << "1280x720x2" << std::optional<QSize>();
        // A part that is not a number is expected to read as 0 instead of rejecting the whole
        // value; a wrong count of parts or an empty value gives no size.
        QTest::newRow("a part that is no number") << "abcx720" << std::optional<QSize>(QSize(0, 720));
        QTest::newRow("absent") << "" << std::optional<QSize>();
    }

    void screenshotLibrarySize()
    {
        QFETCH(QString, value);
        QFETCH(std::optional<QSize>, size);
        QCOMPARE(orvanel::selftest::screenshotLibrarySize(value), size);
    }

    void screenshotLibraryCaptures()
    {
        QTemporaryDir folder;
        const QString prefix = folder.filePath(QStringLiteral("sl"));
        // Step 1 waits twice, as it does until the first thumbnail is decoded.
        ScriptedWindow scripted("property int waits: 0\n"
                                "function screenshotLibrarySmokeStep(step) {"
                                " if (step === 1 && waits < 2) { waits++; return 2 } return true }\n");
        const QStringList arguments{"orvanel", "--screenshot-library-check", "--screenshot-library-capture", prefix};
        Run run;
        QObject owner;
        StepDriver driver(screenshotLibraryScenario(arguments, scripted.window(), &owner),
                          {arguments, scripted.window(), {}}, run.exit);
        tickDriver(driver, run.exit, 20);
        QCOMPARE(run.codes, QList<int>{0});
        QCOMPARE(scripted.window()->property("waits").toInt(), 2);
        // QTRY waits for the last capture to reach the disk before the folder is listed.
        QTRY_VERIFY(QFileInfo::exists(prefix + QStringLiteral("-9.png")));
        QStringList written = QDir(folder.path()).entryList(QDir::Files, QDir::Name);
        // Exactly three files are expected, so the steps in between must write no capture.
        QCOMPARE(written, (QStringList{"sl-0.png", "sl-7.png", "sl-9.png"}));
    }

    void firstUseCapturesOnlyOnDone()
    {
        QTemporaryDir folder;
        const QString hint = folder.filePath(QStringLiteral("hint.png"));
        // Each call is recorded as "step/cancel". The second call answers 2, step 6 answers 0, and
        // every other call answers 1.
        ScriptedWindow scripted("property var calls: []\n"
                                "function firstUseCheckStep(step, cancel) { calls.push(step + \"/\" + cancel);"
                                " return calls.length === 2 ? 2 : (step === 6 ? 0 : 1) }\n");
        // --cancel-first-play is what makes the recorded cancel value true.
        const QStringList arguments{"orvanel", "--first-use-check", "--cancel-first-play", "--installation-hint-screenshot", hint};
        Run run;
        MessageLog log;
        StepDriver driver(firstUseScenario(arguments), {arguments, scripted.window(), {}}, run.exit);
        tickDriver(driver, run.exit, 20);
        QCOMPARE(run.codes, QList<int>{1});
        QVERIFY(QFileInfo::exists(hint));
        // Step 1 appears twice because the second call answered 2 and the step was asked again.
        QCOMPARE(scripted.window()->property("calls").toStringList().mid(0, 3),
                 (QStringList{"0/true", "1/true", "1/true"}));
        // Step 6's result of 0 fails the run with exit 1, and the critical line names both the
        // step and its result. The hint screenshot is still written, as checked above.
        QCOMPARE(log.lines(QStringLiteral("critical")), QStringList{"First-use check failed 6 0"});
    }
};

// The moc include that follows compiles the meta-object code for SmokeSessions and the test class,
// both of which are declared in this source file.
QTEST_MAIN(tst_ShellScenarios)
#include "tst_shellscenarios.moc"
