/*
 * Checks how RunContext::fromArguments reads a command line: which options make the run a
 * self-test, and the position at which some options appear. The data cases show that only exact
 * option texts count. An appended value, another letter case, a modifier alone or an option that
 * takes a value do not make a self-test run.
 */
#include "runcontext.h"

#include <QTest>

using orvanel::startup::RunContext;

class tst_RunContext : public QObject
{
    Q_OBJECT

private slots:
    void selfTestRun_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("selfTest");
        QTest::newRow("no options") << QStringList{"orvanel"} << false;
        QTest::newRow("scenario option") << QStringList{"orvanel", "--smoke-test"} << true;
        // A self-test option counts wherever it stands, here after a theme option and its value.
        QTest::newRow("last in the list") << QStringList{"orvanel", "--theme", "dark", "--screenshot"} << true;
        QTest::newRow("glyph preview starts no scenario but is a self-test run")
            << QStringList{"orvanel", "--input-glyph-preview"} << true;
        QTest::newRow("modifier alone") << QStringList{"orvanel", "--template-actions-check"} << false;
        QTest::newRow("value option alone") << QStringList{"orvanel", "--screenshot-size", "800x600"} << false;
        // "--smoke-test=1" and "--Smoke-Test" both miss: the option must match its text exactly.
        QTest::newRow("value appended") << QStringList{"orvanel", "--smoke-test=1"} << false;
        QTest::newRow("other letter case") << QStringList{"orvanel", "--Smoke-Test"} << false;
        QTest::newRow("developer core options") << QStringList{"orvanel", "--game-core", "/x", "--preview"} << false;
    }

    void selfTestRun()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, selfTest);
        QCOMPARE(RunContext::fromArguments(arguments).selfTestRun, selfTest);
    }

    void optionPositions()
    {
        const RunContext run = RunContext::fromArguments(
            {"orvanel", "--first-use-check", "--daily-notice-smoke-test", "--first-use-check"});
        // The repeated "--first-use-check" at positions 1 and 3 reports 1, the first one; an
        // option that is not given reports -1.
        QCOMPARE(run.firstUseIndex, 1);
        QCOMPARE(run.dailyNoticeIndex, 2);
        QCOMPARE(run.navigationStateIndex, -1);
        QVERIFY(run.selfTestRun);
    }
};

QTEST_GUILESS_MAIN(tst_RunContext)
#include "tst_runcontext.moc"
