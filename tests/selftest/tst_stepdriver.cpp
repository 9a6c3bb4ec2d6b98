// The step driver on a scripted step function: results, ticks, captures, messages and exit codes.
#include "cardperformancescenario.h"
#include "scriptedwindow.h"
#include "selftestexit.h"
#include "steadyclock.h"
#include "stepdriver.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QImage>
#include <QQmlContext>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel::selftest;
using namespace selftesttest;

Q_DECLARE_METATYPE(orvanel::selftest::ResultKind)
Q_DECLARE_METATYPE(orvanel::selftest::OtherValue)

namespace {

// A window whose step functions return the script's values in turn, the last one for ever; the
// text "throw" throws instead. Every call is recorded with its arguments.
QByteArray scriptedStep(const QByteArray &script)
{
    return "property var calls: []\n"
           "property int callCount: 0\n"
           "property var script: " + script + "\n"
           "function play() {\n"
           "    const result = script[Math.min(calls.length - 1, script.length - 1)]\n"
           "    if (result === \"throw\") throw new Error(\"scripted failure\")\n"
           "    return result\n"
           "}\n"
           "function scriptedStep(step) { calls.push(step); callCount = calls.length; return play() }\n"
           "function pairedStep(step, second) { calls.push(step + \"/\" + second); callCount = calls.length; return play() }\n";
}

StepScenario scenario(ResultKind kind, int lastStep)
{
    StepScenario scenario;
    scenario.option = QStringLiteral("--scripted-check");
    scenario.stepFunction = "scriptedStep";
    scenario.kind = kind;
    scenario.lastStep = lastStep;
    scenario.failureCode = 8;
    scenario.passCodeOnWarnings = 9;
    return scenario;
}

// Ticks until the driver asks to exit (or 50 ticks have passed).
void tickToEnd(StepDriver &driver, SelfTestExit &exit)
{
    for (int i = 0; i < 50 && !exit.finished(); ++i)
        driver.tick();
}

// A step object that is no window.
class PlainStepObject : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE QVariant scriptedStep(const QVariant &step) { return step.toInt() >= 0; }
};

} // namespace

class tst_StepDriver : public QObject
{
    Q_OBJECT

private slots:
    // The card performance row: one "CARD_PERF" line per finished step, none while a step waits;
    // the line after the waits carries the largest gap seen meanwhile, and a slow call shows in its
    // own line's call time. A status 0 fails with the step and the record.
    void cardPerformanceLines()
    {
        ScriptedWindow scripted("property int waits: 0\n"
                                "function cardPerformanceSmokeStep(step) {\n"
                                "    if (step === 0 && waits < 2) { ++waits; return { status: 2 } }\n"
                                "    if (step === 3) { const end = steadyClock.now() + 300; while (steadyClock.now() < end) {} }\n"
                                "    if (step === 5 && waits === 2) { ++waits; return { status: 2 } }\n"
                                "    return step === 9 && failing ? { status: 0, error: \"gone\" } : { status: 1, fields: step }\n"
                                "}\n"
                                "property bool failing: false\n");
        QVERIFY2(scripted.window(), qPrintable(scripted.errors()));
        // The slow step takes its time on the driver's own clock: a wall clock that time sync is
        // slewing runs at another rate.
        SteadyClock clock;
        scripted.engine().rootContext()->setContextProperty(QStringLiteral("steadyClock"), &clock);
        QList<int> codes;
        SelfTestExit exit([&codes](int code) { codes << code; });
        StepScenario row = cardPerformanceScenario();
        row.intervalMs = 20; // the run's 100 ms would only make the test slower
        StepDriver driver(row, {{}, scripted.window(), [] { return false; }}, exit);
        QStringList info;
        {
            MessageLog log; // one log at a time
            driver.start();
            QTRY_VERIFY_WITH_TIMEOUT(exit.finished(), 10000);
            info = log.lines(QStringLiteral("info"));
        }
        QCOMPARE(codes, QList<int>{0});
        QList<QJsonObject> lines;
        for (const QString &line : std::as_const(info)) {
            if (!line.startsWith(QStringLiteral("CARD_PERF ")))
                continue;
            // The mark, then the record at once.
            QVERIFY2(line.startsWith(QStringLiteral("CARD_PERF {")), qPrintable(line));
            QJsonParseError error;
            const QJsonDocument json = QJsonDocument::fromJson(line.mid(10).toUtf8(), &error);
            QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(line));
            lines << json.object();
        }
        QCOMPARE(lines.size(), 27);
        for (int step = 0; step < 27; ++step) {
            QCOMPARE(lines.at(step).value(QStringLiteral("step")).toInt(-1), step);
            QCOMPARE(lines.at(step).value(QStringLiteral("fields")).toInt(-1), step);
            QVERIFY(lines.at(step).value(QStringLiteral("invokeMs")).isDouble());
            QVERIFY(lines.at(step).value(QStringLiteral("maxTickGapMs")).isDouble());
        }
        // The slow call is far slower than the 20 ms ticks, so that a loaded machine's late ticks do
        // not read as one.
        const double slow = 299; // the script's step 3 takes 300 ms
        QVERIFY(lines.at(3).value(QStringLiteral("invokeMs")).toDouble() >= slow);
        QVERIFY(lines.at(4).value(QStringLiteral("invokeMs")).toDouble() < slow);
        // The slow call delays the next tick: the gap shows on the next line, then is gone again.
        QVERIFY(lines.at(4).value(QStringLiteral("maxTickGapMs")).toDouble() >= slow);
        QVERIFY(lines.at(6).value(QStringLiteral("maxTickGapMs")).toDouble() < slow);
        QCOMPARE(lines.at(0).value(QStringLiteral("maxTickGapMs")).toDouble() > 0, true);

        scripted.window()->setProperty("failing", true);
        scripted.window()->setProperty("waits", 3);
        QList<int> failedCodes;
        SelfTestExit failedExit([&failedCodes](int code) { failedCodes << code; });
        StepDriver failing(row, {{}, scripted.window(), [] { return false; }}, failedExit);
        MessageLog failureLog;
        tickToEnd(failing, failedExit);
        QCOMPARE(failedCodes, QList<int>{1});
        const QStringList critical = failureLog.lines(QStringLiteral("critical"));
        QCOMPARE(critical.size(), 1);
        QVERIFY2(critical.constFirst().startsWith(QStringLiteral("Card performance failure 9 ")), qPrintable(critical.constFirst()));
        QVERIFY2(critical.constFirst().contains(QStringLiteral("gone")), qPrintable(critical.constFirst()));
    }

    void protocol_data()
    {
        QTest::addColumn<ResultKind>("kind");
        QTest::addColumn<OtherValue>("otherValue");
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("lastStep");
        QTest::addColumn<int>("tickLimit");
        QTest::addColumn<bool>("warnings");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("critical"); // every critical line
        QTest::addColumn<QStringList>("info");     // every info line

        const QStringList none;
        const QStringList passed{"--scripted-check passed"};
        const auto kBoolean = ResultKind::Boolean;
        const auto kTri = ResultKind::TriState;
        const auto kRecord = ResultKind::Record;
        const auto kWait = OtherValue::Wait;

        QTest::newRow("boolean: every step true passes")
            << kBoolean << kWait << QByteArray("[true, true, true]") << 2 << 0 << false << 0
            << QStringList{"0", "1", "2"} << none << passed;
        QTest::newRow("boolean: a pass after QML warnings gives the warning code")
            << kBoolean << kWait << QByteArray("[true]") << 0 << 0 << true << 9 << QStringList{"0"} << none << passed;
        QTest::newRow("boolean: false fails at once, with the result")
            << kBoolean << kWait << QByteArray("[true, false, true]") << 2 << 0 << false << 8 << QStringList{"0", "1"}
            << QStringList{"--scripted-check failed at step 1: QVariant(bool, false)"} << none;
        QTest::newRow("boolean: a number other than 0 advances")
            << kBoolean << kWait << QByteArray("[2]") << 0 << 0 << false << 0 << QStringList{"0"} << none << passed;
        QTest::newRow("boolean: a text reads as 0")
            << kBoolean << kWait << QByteArray("[\"true\"]") << 0 << 0 << false << 8 << QStringList{"0"}
            << QStringList{"--scripted-check failed at step 0: QVariant(QString, \"true\")"} << none;
        QTest::newRow("boolean: nothing returned fails")
            << kBoolean << kWait << QByteArray("[undefined]") << 0 << 0 << false << 8 << QStringList{"0"}
            << QStringList{"--scripted-check failed at step 0: QVariant(Invalid)"} << none;
        QTest::newRow("boolean: a throwing step fails")
            << kBoolean << kWait << QByteArray("[\"throw\"]") << 0 << 0 << false << 8 << QStringList{"0"}
            << QStringList{"--scripted-check failed at step 0: QVariant(Invalid)"} << none;

        QTest::newRow("tri-state: 2 waits on the same step, 1 advances")
            << kTri << kWait << QByteArray("[2, 2, 1, 2, 1]") << 1 << 0 << false << 0
            << QStringList{"0", "0", "0", "1", "1"} << none << passed;
        QTest::newRow("tri-state: true and false count as 1 and 0")
            << kTri << kWait << QByteArray("[true, false]") << 1 << 0 << false << 8 << QStringList{"0", "1"}
            << QStringList{"--scripted-check failed at step 1: QVariant(bool, false)"} << none;
        QTest::newRow("tri-state: NaN reads as 0")
            << kTri << kWait << QByteArray("[0/0]") << 0 << 0 << false << 8 << QStringList{"0"}
            << QStringList{"--scripted-check failed at step 0: QVariant(double, nan)"} << none;
        QTest::newRow("tri-state: another number waits by default")
            << kTri << kWait << QByteArray("[3, 7, 1]") << 0 << 0 << false << 0 << QStringList{"0", "0", "0"} << none
            << passed;
        QTest::newRow("tri-state: another number can mean failure")
            << kTri << OtherValue::Failure << QByteArray("[3]") << 0 << 0 << false << 8 << QStringList{"0"}
            << QStringList{"--scripted-check failed at step 0: QVariant(int, 3)"} << none;
        QTest::newRow("tri-state: another number can mean done")
            << kTri << OtherValue::Advance << QByteArray("[5]") << 0 << 0 << false << 0 << QStringList{"0"} << none
            << passed;
        QTest::newRow("tri-state: waiting for ever ends at the tick limit")
            << kTri << kWait << QByteArray("[1, 2]") << 5 << 3 << false << 8 << QStringList{"0", "1", "1"}
            << QStringList{"--scripted-check timed out at step 1 after 3 ticks"} << none;
        QTest::newRow("tri-state: the last allowed tick may still pass")
            << kTri << kWait << QByteArray("[2, 2, 1]") << 0 << 3 << false << 0 << QStringList{"0", "0", "0"} << none
            << passed;

        QTest::newRow("record: status waits and advances; fields logged on advance")
            << kRecord << kWait << QByteArray("[{status: 2}, {status: 1, fields: 3, group: \"Vehicle\"}]") << 0 << 0
            << false << 0 << QStringList{"0", "0"} << none
            << QStringList{"--scripted-check step 0 {\"fields\":3,\"group\":\"Vehicle\",\"status\":1}",
                           "--scripted-check passed"};
        QTest::newRow("record: status 0 fails")
            << kRecord << kWait << QByteArray("[{status: 0, error: \"gone\"}]") << 0 << 0 << false << 8
            << QStringList{"0"}
            << QStringList{"--scripted-check failed at step 0: QVariant(QVariantMap, QMap((\"error\", QVariant(QString, "
                           "\"gone\"))(\"status\", QVariant(int, 0))))"}
            << none;
        QTest::newRow("record: a plain number is no record")
            << kRecord << kWait << QByteArray("[1]") << 0 << 0 << false << 8 << QStringList{"0"}
            << QStringList{"--scripted-check failed at step 0: QVariant(int, 1)"} << none;
    }

    // One scenario at a time: what the step function returns decides the step, the ticks, the
    // lines logged and the exit code.
    void protocol()
    {
        QFETCH(ResultKind, kind);
        QFETCH(OtherValue, otherValue);
        QFETCH(QByteArray, script);
        QFETCH(int, lastStep);
        QFETCH(int, tickLimit);
        QFETCH(bool, warnings);
        QFETCH(int, exitCode);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, critical);
        QFETCH(QStringList, info);

        ScriptedWindow scripted(scriptedStep(script));
        QVERIFY2(scripted.window(), qPrintable(scripted.errors()));
        QList<int> codes;
        SelfTestExit exit([&codes](int code) { codes << code; });
        StepScenario row = scenario(kind, lastStep);
        row.otherValue = otherValue;
        row.tickLimit = tickLimit;
        StepDriver driver(row, {{}, scripted.window(), [warnings] { return warnings; }}, exit);

        // The scripted failure's own message comes from the engine.
        if (script.contains("throw"))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("scripted failure"));
        MessageLog log;
        tickToEnd(driver, exit);

        QCOMPARE(codes, QList<int>{exitCode});
        QCOMPARE(scripted.window()->property("calls").toStringList(), calls);
        QCOMPARE(log.lines(QStringLiteral("critical")), critical);
        QCOMPARE(log.lines(QStringLiteral("info")), info);
        // The driver does nothing more once the run ends.
        driver.tick();
        QCOMPARE(scripted.window()->property("calls").toStringList(), calls);
        QCOMPARE(codes.size(), 1);
    }

    // A missing step function is a failed call, with the line that names it.
    void missingStepFunction()
    {
        ScriptedWindow scripted(scriptedStep("[true]"));
        QList<int> codes;
        SelfTestExit exit([&codes](int code) { codes << code; });
        StepScenario row = scenario(ResultKind::Boolean, 3);
        row.stepFunction = "noticeSmokeStep";
        StepDriver driver(row, {{}, scripted.window(), {}}, exit);
        MessageLog log;
        driver.tick();
        QCOMPARE(codes, QList<int>{8});
        QCOMPARE(log.lines(QStringLiteral("critical")),
                 QStringList{"--scripted-check failed at step 0: noticeSmokeStep could not be called"});
    }

    // A closed window counts as a failed call, not as a crash.
    void windowGone()
    {
        auto scripted = std::make_unique<ScriptedWindow>(scriptedStep("[true]"));
        QList<int> codes;
        SelfTestExit exit([&codes](int code) { codes << code; });
        StepDriver driver(scenario(ResultKind::Boolean, 3), {{}, scripted->window(), {}}, exit);
        scripted.reset();
        MessageLog log;
        driver.tick();
        QCOMPARE(codes, QList<int>{8});
    }

    // The second argument and the step offset reach the function; a scenario's own texts replace
    // the generic lines.
    void argumentsAndTexts()
    {
        ScriptedWindow scripted(scriptedStep("[1, 1, 0]"));
        QList<int> codes;
        SelfTestExit exit([&codes](int code) { codes << code; });
        StepScenario row = scenario(ResultKind::TriState, 5);
        row.stepFunction = "pairedStep";
        row.secondArgument = QStringLiteral("Percussion Master Plus");
        row.stepOffset = 20;
        row.failureMessage = QStringLiteral("Diagnostic UI failed at");
        row.failureDetails = [](QDebug &line) { line << QStringLiteral("client \"error\"") << "ready" << false; };
        StepDriver driver(row, {{}, scripted.window(), {}}, exit);
        MessageLog log;
        tickToEnd(driver, exit);
        QCOMPARE(scripted.window()->property("calls").toStringList(),
                 (QStringList{"20/Percussion Master Plus", "21/Percussion Master Plus", "22/Percussion Master Plus"}));
        QCOMPARE(log.lines(QStringLiteral("critical")),
                 QStringList{"Diagnostic UI failed at 2 \"client \\\"error\\\"\" ready false"});
        QCOMPARE(codes, QList<int>{8});
    }

    void timeoutLine_data()
    {
        QTest::addColumn<bool>("showsDetails");
        QTest::addColumn<QString>("line");
        QTest::newRow("the scenario's timeout text and the step") << false << "Keypad UI failed 1";
        QTest::newRow("followed by the details where the row asks for them") << true
                                                                              << "Keypad UI failed 1 \"igspc.sd2-m207cnc\"";
    }

    // A step that keeps waiting ends at the tick limit with the scenario's own timeout line.
    void timeoutLine()
    {
        QFETCH(bool, showsDetails);
        QFETCH(QString, line);
        ScriptedWindow scripted(scriptedStep("[1, 2]"));
        QList<int> codes;
        SelfTestExit exit([&codes](int code) { codes << code; });
        StepScenario row = scenario(ResultKind::TriState, 5);
        row.tickLimit = 4;
        row.failureMessage = QStringLiteral("Keypad UI failed");
        row.timeoutMessage = row.failureMessage;
        row.timeoutShowsDetails = showsDetails;
        row.failureDetails = [](QDebug &details) { details << QStringLiteral("igspc.sd2-m207cnc"); };
        StepDriver driver(row, {{}, scripted.window(), {}}, exit);
        MessageLog log;
        tickToEnd(driver, exit);
        QCOMPARE(log.lines(QStringLiteral("critical")), QStringList{line});
        QCOMPARE(codes, QList<int>{8});
    }

    // Rows act around the call: before it, and after an advance; a false answer fails the step.
    void actionsAroundTheCall()
    {
        ScriptedWindow scripted(scriptedStep("[true]"));
        QList<int> codes;
        SelfTestExit exit([&codes](int code) { codes << code; });
        QStringList order;
        StepScenario row = scenario(ResultKind::Boolean, 3);
        row.beforeCall = [&order](int step) { order << QStringLiteral("before %1").arg(step); return true; };
        row.afterAdvance = [&order](int step) { order << QStringLiteral("after %1").arg(step); return step < 1; };
        StepDriver driver(row, {{}, scripted.window(), {}}, exit);
        MessageLog log;
        tickToEnd(driver, exit);
        QCOMPARE(order, (QStringList{"before 0", "after 0", "before 1", "after 1"}));
        QCOMPARE(codes, QList<int>{8});
        QCOMPARE(driver.step(), 1);
    }

    // A row hears of every tick whose step waits, with that step, and of none that advances or
    // fails; a wait past the tick limit ends as a time-out.
    void waitsReported_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("tickLimit");
        QTest::addColumn<QList<int>>("waits");
        QTest::addColumn<QList<int>>("codes");
        QTest::newRow("waits, then advances") << QByteArray("[2, 2, 1, 2, 1]") << 0 << QList<int>{0, 0, 1} << QList<int>{0};
        QTest::newRow("no wait") << QByteArray("[1]") << 0 << QList<int>{} << QList<int>{0};
        QTest::newRow("a failure after a wait") << QByteArray("[2, 0]") << 0 << QList<int>{0} << QList<int>{8};
        QTest::newRow("waits until the limit") << QByteArray("[2]") << 3 << QList<int>{0, 0, 0} << QList<int>{8};
    }

    void waitsReported()
    {
        QFETCH(QByteArray, script);
        QFETCH(int, tickLimit);
        QFETCH(QList<int>, waits);
        QFETCH(QList<int>, codes);
        ScriptedWindow scripted(scriptedStep(script));
        QList<int> exits;
        SelfTestExit exit([&exits](int code) { exits << code; });
        QList<int> seen;
        StepScenario row = scenario(ResultKind::TriState, 1);
        row.tickLimit = tickLimit;
        row.onWait = [&seen](int step) { seen << step; };
        StepDriver driver(row, {{}, scripted.window(), {}}, exit);
        MessageLog log;
        tickToEnd(driver, exit);
        QCOMPARE(seen, waits);
        QCOMPARE(exits, codes);
    }

    void heldActions_data()
    {
        QTest::addColumn<int>("busyChecks"); // answers "not yet" before the window can take the actions
        QTest::addColumn<QStringList>("order");
        // Each step's call, the checks that held its actions, then the actions.
        const auto steps = [](QList<int> held) {
            QStringList order;
            for (int step = 0; step < held.size(); ++step) {
                order << QStringLiteral("call %1").arg(step);
                for (int i = 0; i < held.at(step); ++i)
                    order << QStringLiteral("held");
                order << QStringLiteral("after %1").arg(step);
            }
            return order;
        };
        QTest::newRow("ready at once: the actions follow the advance") << 0 << steps({0, 0, 0});
        QTest::newRow("busy for three checks: the next step waits for the actions") << 3 << steps({3, 0, 0});
        // One check at the advance, then one per tick up to the bound.
        const int bound = StepScenario::kHeldActionTicks + 1;
        QTest::newRow("never ready: the actions run after the bound") << 1000 << steps({bound, bound, bound});
    }

    // Actions the window cannot take yet wait for it without calling the next step, within a bound.
    void heldActions()
    {
        QFETCH(int, busyChecks);
        QFETCH(QStringList, order);
        ScriptedWindow scripted(scriptedStep("[true]"));
        QList<int> codes;
        SelfTestExit exit([&codes](int code) { codes << code; });
        QStringList seen;
        int busy = busyChecks;
        StepScenario row = scenario(ResultKind::Boolean, 2);
        row.beforeCall = [&seen](int step) { seen << QStringLiteral("call %1").arg(step); return true; };
        row.actionsReady = [&seen, &busy](int) {
            if (busy-- <= 0)
                return true;
            seen << QStringLiteral("held");
            return false;
        };
        row.afterAdvance = [&seen](int step) { seen << QStringLiteral("after %1").arg(step); return true; };
        StepDriver driver(row, {{}, scripted.window(), {}}, exit);
        MessageLog log;
        for (int i = 0; i < 100 && !exit.finished(); ++i)
            driver.tick();
        QCOMPARE(seen, order);
        QCOMPARE(codes, QList<int>{0});
    }

    void heldCalls_data()
    {
        QTest::addColumn<int>("notReady"); // checks that answer "not yet" before step 1 may be called
        QTest::addColumn<QStringList>("order");
        const QStringList ready{QStringLiteral("call 0"), QStringLiteral("call 1"), QStringLiteral("call 2")};
        QTest::newRow("ready at once") << 0 << ready;
        QStringList three = ready;
        three.insert(1, QStringLiteral("held"));
        three.insert(1, QStringLiteral("held"));
        three.insert(1, QStringLiteral("held"));
        QTest::newRow("not ready for three ticks: the call waits") << 3 << three;
        // One tick waits less than the bound; then the step is called all the same.
        QStringList bounded = ready;
        for (int i = 0; i < StepScenario::kHeldActionTicks; ++i)
            bounded.insert(1, QStringLiteral("held"));
        QTest::newRow("never ready: called after the bound") << 1000 << bounded;
    }

    // A step that depends on something the window applies later (a resize) waits for it, within a
    // bound, and the other steps are called on their ticks.
    void heldCalls()
    {
        QFETCH(int, notReady);
        QFETCH(QStringList, order);
        ScriptedWindow scripted(scriptedStep("[true]"));
        QList<int> codes;
        SelfTestExit exit([&codes](int code) { codes << code; });
        QStringList seen;
        int left = notReady;
        StepScenario row = scenario(ResultKind::Boolean, 2);
        row.callReady = [&seen, &left](int step) {
            if (step != 1 || left-- <= 0)
                return true;
            seen << QStringLiteral("held");
            return false;
        };
        row.beforeCall = [&seen](int step) { seen << QStringLiteral("call %1").arg(step); return true; };
        StepDriver driver(row, {{}, scripted.window(), {}}, exit);
        MessageLog log;
        for (int i = 0; i < 100 && !exit.finished(); ++i)
            driver.tick();
        QCOMPARE(seen, order);
        QCOMPARE(codes, QList<int>{0});
    }

    void captures_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("path after step 1, prefixes after steps 0 and 2")
            << QStringList{"orvanel", "--shot", "shot.png", "--prefix", "pre", "--dash", "dash"}
            << QStringList{"dash-0.png", "dash-2.png", "pre0.png", "pre2.png", "shot.png"};
        QTest::newRow("an option given last has no value: no file, no failure")
            << QStringList{"orvanel", "--prefix", "pre", "--dash", "dash", "--shot"}
            << QStringList{"dash-0.png", "dash-2.png", "pre0.png", "pre2.png"};
        QTest::newRow("an unwritable path is ignored")
            << QStringList{"orvanel", "--shot", "missing-folder/shot.png"} << QStringList();
    }

    // Images after the named steps, taken before the step moves on, only where the option has a
    // value; a save that fails does not fail the scenario.
    void captures()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, files);
        QTemporaryDir folder;
        QVERIFY(QDir::setCurrent(folder.path()));
        ScriptedWindow scripted(scriptedStep("[1, 2, 1, 1]") + "color: callCount > 2 ? \"red\" : \"blue\"\n");
        QVERIFY(QTest::qWaitForWindowExposed(scripted.window()));
        QList<int> codes;
        SelfTestExit exit([&codes](int code) { codes << code; });
        StepScenario row = scenario(ResultKind::TriState, 2);
        row.captures = {{{1}, QStringLiteral("--shot"), StepCapture::Naming::Path},
                        {{0, 2}, QStringLiteral("--prefix"), StepCapture::Naming::PrefixStep},
                        {{0, 2}, QStringLiteral("--dash"), StepCapture::Naming::PrefixDashStep}};
        StepDriver driver(row, {arguments, scripted.window(), {}}, exit);
        driver.tick();
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), files.filter(QRegularExpression("0\\.png$")));
        driver.tick(); // waits: nothing new
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), files.filter(QRegularExpression("0\\.png$")).size());
        MessageLog log;
        tickToEnd(driver, exit);
        QCOMPARE(codes, QList<int>{0});
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), files);
        // The image after step 1 shows the window as step 1 left it: the third call turned it red.
        if (files.contains(QStringLiteral("shot.png"))) {
            const QImage image(folder.filePath(QStringLiteral("shot.png")));
            QCOMPARE(image.pixelColor(image.width() / 2, image.height() / 2), QColor(Qt::red));
        }
        QVERIFY(QDir::setCurrent(QDir::tempPath()));
    }

    // A deferred image: the step moves on at once, the timer stands still until the image is saved,
    // then runs again; without a value for its option nothing is deferred and nothing stops.
    void deferredCapture_data()
    {
        QTest::addColumn<bool>("withPath");
        QTest::newRow("with a path") << true;
        QTest::newRow("option without a value") << false;
    }

    void deferredCapture()
    {
        QFETCH(bool, withPath);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("late.png"));
        ScriptedWindow scripted(scriptedStep("[1, 2]"));
        QVERIFY(QTest::qWaitForWindowExposed(scripted.window()));
        QList<int> codes;
        SelfTestExit exit([&codes](int code) { codes << code; });
        StepScenario row = scenario(ResultKind::TriState, 3);
        row.intervalMs = 10;
        row.captures = {{{0}, QStringLiteral("--shot"), StepCapture::Naming::Path, 300}};
        const QStringList arguments = withPath ? QStringList{"orvanel", "--shot", path} : QStringList{"orvanel", "--shot"};
        StepDriver driver(row, {arguments, scripted.window(), {}}, exit);
        driver.start();
        driver.tick();
        QCOMPARE(driver.step(), 1);
        QCOMPARE(driver.timer()->isActive(), !withPath);
        QVERIFY(!QFileInfo::exists(path));
        if (withPath) {
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path), 10000);
            QVERIFY(driver.timer()->isActive());
        }
        const int ticks = driver.ticks();
        QTRY_VERIFY_WITH_TIMEOUT(driver.ticks() > ticks, 10000);
        QCOMPARE(driver.step(), 1);
        QCOMPARE(codes, QList<int>());
    }

    // A step object that is no Qt Quick window is driven, but never grabbed.
    void captureNeedsAQuickWindow()
    {
        PlainStepObject plain;
        QTemporaryDir folder;
        QList<int> codes;
        SelfTestExit exit([&codes](int code) { codes << code; });
        StepScenario row = scenario(ResultKind::Boolean, 0);
        row.captures = {{{0}, QStringLiteral("--shot"), StepCapture::Naming::Path}};
        StepDriver driver(row, {{"orvanel", "--shot", folder.filePath("shot.png")}, &plain, {}}, exit);
        driver.tick();
        QCOMPARE(codes, QList<int>{0});
        QVERIFY(!QFileInfo::exists(folder.filePath("shot.png")));
    }

    // On its timer: the first tick comes one interval after the start, and the timer stops with
    // the exit. A watchdog ends a scenario that never finishes with its code and no message.
    void timerAndWatchdog()
    {
        ScriptedWindow scripted(scriptedStep("[2]"));
        QList<int> codes;
        SelfTestExit exit([&codes](int code) { codes << code; });
        StepScenario row = scenario(ResultKind::TriState, 3);
        row.intervalMs = 10;
        row.watchdogMs = 150;
        row.watchdogCode = 5;
        StepDriver driver(row, {{}, scripted.window(), {}}, exit);
        QCOMPARE(driver.ticks(), 0);
        MessageLog log;
        driver.start();
        QCOMPARE(driver.ticks(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(codes, QList<int>{5}, 10000);
        QVERIFY(driver.ticks() > 0);
        QVERIFY(!driver.timer()->isActive());
        QCOMPARE(log.lines(QStringLiteral("critical")), QStringList());
        const int ticks = driver.ticks();
        QTest::qWait(50);
        QCOMPARE(driver.ticks(), ticks);
    }

    // The first code wins; every tracked timer stops with it.
    void firstExitWins()
    {
        QList<int> codes;
        SelfTestExit exit([&codes](int code) { codes << code; });
        QTimer driverTimer;
        QTimer watchdog;
        driverTimer.start(1000);
        watchdog.start(1000);
        exit.track(&driverTimer);
        exit.track(&watchdog);
        QVERIFY(!exit.finished());
        exit.exit(0);
        exit.exit(5);
        QCOMPARE(codes, QList<int>{0});
        QCOMPARE(exit.code(), std::optional<int>(0));
        QVERIFY(!driverTimer.isActive());
        QVERIFY(!watchdog.isActive());
        // A timer tracked afterwards never runs either.
        QTimer late;
        late.start(1000);
        exit.track(&late);
        QVERIFY(!late.isActive());
    }
};

QTEST_MAIN(tst_StepDriver)
#include "tst_stepdriver.moc"
