// The failure reporters of the scenarios with steps of their own: each line exactly, the timer and
// the exit code.
#include "scriptedwindow.h"
#include "selftestexit.h"
#include "stepfailurereporter.h"

#include <QTest>
#include <QTimer>

using namespace orvanel::selftest;
using namespace selftesttest;

// Registers StepReporter as a metatype, which QTest::addColumn<StepReporter> and QFETCH need to
// carry it through a data row.
Q_DECLARE_METATYPE(orvanel::selftest::StepReporter)

class tst_StepFailureReporter : public QObject
{
    Q_OBJECT

private slots:
    // Each row holds a reporter, the step, second number, message and details of one failure, the
    // exact critical line expected, the exit code and whether the timer ends stopped. The rows
    // show that the layout differs by reporter. Statistics, install dialog, game directory and
    // regional bindings print "Name: message" with no step. Overlay dialog puts the second number
    // before the step ("2 5"). Aim tuning puts it after ("4 2"). Crosshair smoke prints "9 axis
    // phase 1".
    void reporters_data()
    {
        QTest::addColumn<StepReporter>("reporter");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("second");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QVariantList>("details");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("timerStopped");

        // An empty details list, so these rows' lines end at the message with nothing appended.
        const QVariantList none;
        const QString game = QStringLiteral("konami-viper.jpark3");
        QTest::newRow("library reflow") << StepReporter::LibraryReflow << 12 << 0 << "Card did not animate" << none
                                        << "Library reflow 12 Card did not animate" << 9 << true;
        QTest::newRow("no crosshair") << StepReporter::NoCrosshair << 3 << 0 << "Preset offered options" << none
                                      << "No crosshair UI 3 Preset offered options" << 9 << true;
        QTest::newRow("statistics: no step") << StepReporter::StatisticsUi << 4 << 0 << "Opacity not stored" << none
                                             << "Statistics UI: Opacity not stored" << 9 << true;
        QTest::newRow("install dialog: no step") << StepReporter::InstallDialog << 4 << 0 << "No provenance" << none
                                                 << "Install dialog: No provenance" << 8 << true;
        QTest::newRow("game directory: no step") << StepReporter::GameDirectoryUi << 4 << 0 << "No prompt" << none
                                                 << "Game directory UI: No prompt" << 8 << true;
        QTest::newRow("overlay stop") << StepReporter::OverlayStop << 4 << 0 << "Core still running" << none
                                      << "Overlay stop regression 4 Core still running" << 1 << true;
        // The only row whose timer is expected to remain active after the report, while its exit
        // code is still 1.
        QTest::newRow("overlay surface: the timer keeps running")
            << StepReporter::OverlaySurface << 7 << 0 << "Key not forwarded" << none
            << "Overlay surface regression 7 Key not forwarded" << 1 << false;
        QTest::newRow("update presentation") << StepReporter::UpdatePresentation << 5 << 0 << "Indicator hidden" << none
                                             << "Update presentation UI failed 5 Indicator hidden" << 1 << true;
        // The detail is appended as QDebug prints a QString: wrapped in quotes, with its inner
        // quotes escaped by a backslash.
        QTest::newRow("crosshair draft: the library's error, quoted with escapes")
            << StepReporter::CrosshairDraft << 2 << 0 << "Draft lost" << QVariantList{"Name \"Red\" is taken"}
            << "Crosshair draft UI 2 Draft lost \"Name \\\"Red\\\" is taken\"" << 9 << true;
        QTest::newRow("regional bindings: no step, the edited game")
            << StepReporter::RegionalBindings << 9 << 0 << "Copy failed" << QVariantList{"konami-viper.gticlub2"}
            << "Regional bindings UI: Copy failed \"konami-viper.gticlub2\"" << 8 << true;
        // An empty detail still prints, as two quote characters; here the second number 2 precedes
        // the step 5.
        QTest::newRow("overlay dialog: the cycle, then the step")
            << StepReporter::OverlayDialog << 5 << 2 << "Menu stayed open" << QVariantList{""}
            << "Overlay dialog regression 2 5 Menu stayed open \"\"" << 1 << true;
        QTest::newRow("card copy/export")
            << StepReporter::CardCopyExport << 6 << 0 << "Export refused" << QVariantList{"Choose a local BIN destination."}
            << "Card copy/export 6 Export refused \"Choose a local BIN destination.\"" << 1 << true;
        QTest::newRow("crosshair UI smoke: the axis phase")
            << StepReporter::CrosshairUiSmoke << 9 << 1 << "Axis not saved" << QVariantList{"Disk full"}
            << "Crosshair UI smoke 9 axis phase 1 Axis not saved \"Disk full\"" << 1 << true;
        QTest::newRow("template actions") << StepReporter::TemplateActions << 3 << 0 << "Template kept" << QVariantList{""}
                                          << "Template actions 3 Template kept \"\"" << 1 << true;
        QTest::newRow("PM input") << StepReporter::PmInput << 1 << 0 << "No cabinet zones"
                                  << QVariantList{"igspc.pm2008-m203cn"}
                                  << "PM input check 1 No cabinet zones \"igspc.pm2008-m203cn\"" << 1 << true;
        QTest::newRow("aim tuning: the step, then the pass")
            << StepReporter::AimTuning << 4 << 2 << "Source not switched" << QVariantList{game}
            << "Aim tuning UI 4 2 Source not switched \"konami-viper.jpark3\"" << 1 << true;
        QTest::newRow("pointer conflict") << StepReporter::PointerConflict << 8 << 0 << "No dialog" << QVariantList{game}
                                          << "Pointer conflict dialog 8 No dialog \"konami-viper.jpark3\"" << 1 << true;
        QTest::newRow("player clear") << StepReporter::PlayerClear << 0 << 0 << "Bindings left" << QVariantList{game}
                                      << "Player clear UI 0 Bindings left \"konami-viper.jpark3\"" << 1 << true;
        QTest::newRow("display/default controls")
            << StepReporter::DisplayDefaultControls << 11 << 0 << "Defaults not restored" << QVariantList{game}
            << "Display/default controls 11 Defaults not restored \"konami-viper.jpark3\"" << 1 << true;
        QTest::newRow("aim input smoke") << StepReporter::AimInputSmoke << 2 << 0 << "No fallback" << QVariantList{game}
                                         << "Aim input smoke failed 2 No fallback \"konami-viper.jpark3\"" << 1 << true;
        // Map details print in QDebug's QMap form, with each value's type, e.g. QVariant(double,
        // 0.5). The expected line is two adjacent string literals joined by the compiler.
        QTest::newRow("fullscreen aiming: game, position, device and geometry")
            << StepReporter::FullscreenAiming << 5 << 0 << "Shot outside"
            << QVariantList{game, QVariantMap{{"valid", true}, {"x", 0.5}}, "mouse-1", QVariantMap{{"width", 1920}}}
            << "Fullscreen aiming check 5 Shot outside \"konami-viper.jpark3\" QMap((\"valid\", QVariant(bool, true))"
               "(\"x\", QVariant(double, 0.5))) \"mouse-1\" QMap((\"width\", QVariant(int, 1920)))"
            << 1 << true;
    }

    // Checks each row three ways: the exit code in the reporter's table row, the formatted line
    // alone, then the full report with its log, exit callback and timer.
    void reporters()
    {
        QFETCH(StepReporter, reporter);
        QFETCH(int, step);
        QFETCH(int, second);
        QFETCH(QString, message);
        QFETCH(QVariantList, details);
        QFETCH(QString, line);
        QFETCH(int, exitCode);
        QFETCH(bool, timerStopped);

        QCOMPARE(stepReporterRow(reporter).exitCode, exitCode);
        // Aggregate initialisation in field order: step, second, message, details.
        const StepFailure failure{step, second, message, details};
        QCOMPARE(stepFailureLine(reporter, failure), line);

        // Started so that it is active before the report; the last check then tells whether the
        // reporter stopped it.
        QTimer timer;
        timer.start(1000);
        QList<int> codes;
        // The exit callback only records the code, so the test keeps running; exactly one code
        // must be recorded.
        SelfTestExit exit([&codes](int code) { codes << code; });
        // Created before the report so the critical line it emits is captured; that line must be
        // the only critical entry.
        MessageLog log;
        reportStepFailure(reporter, failure, &timer, exit);
        QCOMPARE(log.lines(QStringLiteral("critical")), QStringList{line});
        QCOMPARE(codes, QList<int>{exitCode});
        // Negated: a row with timerStopped true requires an inactive timer.
        QCOMPARE(!timer.isActive(), timerStopped);
    }

    // One reporter per scenario option, none twice.
    void everyScenarioOnce()
    {
        QStringList options;
        // Walks every integer from 0 through FullscreenAiming, cast to StepReporter, and collects
        // each table row's option.
        for (int reporter = 0; reporter <= int(StepReporter::FullscreenAiming); ++reporter)
            options << QString::fromLatin1(stepReporterRow(StepReporter(reporter)).option);
        // removeDuplicates returns how many entries it dropped, so 0 proves all 21 options are
        // distinct.
        QCOMPARE(options.size(), 21);
        QCOMPARE(options.removeDuplicates(), 0);
    }
};

// QTEST_MAIN supplies main() with the application object the test needs, unlike the GUI-less main
// in the scenario tests.
QTEST_MAIN(tst_StepFailureReporter)
#include "tst_stepfailurereporter.moc"
