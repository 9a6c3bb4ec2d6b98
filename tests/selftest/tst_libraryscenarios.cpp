// The library scenarios' own judgements on small scripted windows: the reflow check's coalescing,
// animation and cover checks, the backdrop's pixel comparison, the grid's wheel targets and the
// selection check.
#include "freshlibrarycheck.h"
#include "libraryreflowcheck.h"
#include "libraryselectioncheck.h"
#include "libraryscenarios.h"
#include "scriptedwindow.h"
#include "selftestexit.h"

#include <QImage>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel::selftest;
using namespace selftesttest;

namespace {

// A grid of the library page: a card with its cover as the current item; `gridWidth` is the
// binding of the grid's width, `card` extra lines of the card.
QByteArray reflowWindow(const QByteArray &gridWidth, const QByteArray &card, const QByteArray &cover = "gameCardCover")
{
    // currentItem stays null until the check sets currentIndex to 0 or more, and the cover's
    // status becomes 1 only once its source is non-empty; the cover's objectName is a parameter so
    // a row can give the card a cover the check cannot find by name.
    return "id: root\n"
           "Item {\n"
           "    objectName: \"gameGrid\"\n"
           "    width: " + gridWidth + "\n"
           "    height: 400\n"
           "    property bool reflowActive: false\n"
           "    property int columns: 3\n"
           "    property int currentIndex: -1\n"
           "    property real cellWidth: 300\n"
           "    property var currentItem: currentIndex >= 0 ? card : null\n"
           "    Item {\n"
           "        id: card\n"
           "        width: 284\n"
           "        property string gameId: \"konami-viper.reflow-3\"\n"
           "        " + card + "\n"
           "        Item { objectName: \"" + cover + "\"; property url source; property int status: source != \"\" ? 1 : 0 }\n"
           "    }\n"
           "}\n";
}

} // namespace

// Each slot builds a scripted window, records exit codes through a SelfTestExit callback and
// captures log lines with MessageLog, then compares the codes and critical lines with what the row
// expects.
class tst_LibraryScenarios : public QObject
{
    Q_OBJECT

private slots:
    // Each row is a window with one fault and the single critical line it must produce; every row
    // ends the run with code 9, as reflowJudgements checks.
    void reflowJudgements_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure");

        // Binding the grid's width to root.width makes the grid follow each resize, so the check
        // fails at step 4 instead of seeing the resizes coalesced.
        QTest::newRow("a grid that follows every width")
            << reflowWindow("root.width", "property bool reflowAnimating: false")
            << "Library reflow 4 continuous resize was not coalesced";
        // The width is fixed at 1040 and columns go from 3 to 4 only at a root width of 1280 or
        // more, while reflowAnimating never turns true, so a column change happens without card
        // animation and step 5 fails.
        QTest::newRow("a reflow without card animation")
            << reflowWindow("1040", "property bool reflowAnimating: false")
                   .replace("property int columns: 3", "property int columns: root.width >= 1280 ? 4 : 3")
            << "Library reflow 5 card transition did not animate";
        // The cover is named somethingElse, so the lookup of gameCardCover finds nothing and step
        // 2 reports the cover missing.
        QTest::newRow("a card without its cover")
            << reflowWindow("1040", "property bool reflowAnimating: false", "somethingElse")
            << "Library reflow 2 cover missing";
    }

    void reflowJudgements()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        ScriptedWindow scripted(body);
        // A QML error leaves window() null; the errors text is shown so the broken script can be
        // found.
        QVERIFY2(scripted.window(), qPrintable(scripted.errors()));
        // A bare QObject stands for the library, and the check writes its viewMode and gridZoom
        // properties, which the last two comparisons read.
        QObject library;
        QList<int> codes;
        SelfTestExit exit([&codes](int code) { codes << code; });
        MessageLog log;
        LibraryReflowCheck check({{}, scripted.window(), {}}, &library, exit);
        // The loop is capped at 100 ticks and stops at the first exit; processEvents between ticks
        // delivers queued events before the next judgement.
        for (int i = 0; i < 100 && !exit.finished(); ++i) {
            check.tick();
            QCoreApplication::processEvents();
        }
        // Exactly one exit with code 9: a second exit call or a missing one both fail this
        // comparison.
        QCOMPARE(codes, QList<int>{9});
        QCOMPARE(log.lines(QStringLiteral("critical")), QStringList{failure});
        // Even after a failure the library is left in grid view at zoom 100.
        QCOMPARE(library.property("viewMode").toString(), QStringLiteral("grid"));
        QCOMPARE(library.property("gridZoom").toInt(), 100);
    }

    void reflowWaitsForTheGridUntilItsLimit()
    {
        // An empty script has no gameGrid, so the check cannot get past its first step.
        ScriptedWindow scripted("");
        QList<int> codes;
        SelfTestExit exit([&codes](int code) { codes << code; });
        MessageLog log;
        // A null library is accepted here because the check never reaches the steps that use it.
        LibraryReflowCheck check({{}, scripted.window(), {}}, nullptr, exit);
        // kTickLimit ticks are tolerated in silence; the timeout comes only on the tick after
        // that.
        for (int i = 0; i < LibraryReflowCheck::kTickLimit; ++i)
            check.tick();
        QVERIFY(codes.isEmpty());
        // currentStep shows the check is still at step 1, so the wait and not an earlier step is
        // what times out.
        QCOMPARE(check.currentStep(), 1);
        check.tick();
        // The one extra tick past the limit ends the run with code 9 and a timeout that names step
        // 1.
        QCOMPARE(codes, QList<int>{9});
        QCOMPARE(log.lines(QStringLiteral("critical")), QStringList{"Library reflow 1 timeout"});
    }

    void backdropCompares_data()
    {
        // colour is a QML expression for the hero's fill; code is the expected exit code and
        // critical the expected critical lines.
        QTest::addColumn<QByteArray>("colour");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("critical");

        // A constant colour keeps every capture identical, so the run passes with code 0.
        QTest::newRow("the same pixels pass") << QByteArray("\"steelblue\"") << 0 << QStringList();
        // The hero changes after step 4's reference: step 7 must equal it.
        QTest::newRow("changed pixels fail")
            << QByteArray("count > 6 ? \"tomato\" : \"steelblue\"") << 5
            << QStringList{"Backdrop pixels changed for the same title and viewport at 7"};
    }

    void backdropCompares()
    {
        QFETCH(QByteArray, colour);
        QFETCH(int, code);
        QFETCH(QStringList, critical);
        QTemporaryDir folder;
        // backdropViewStep logs each call as step/title and returns 1, and count tracks the number
        // of calls; in the failing row the hero's colour depends on count, so it turns tomato once
        // more than six calls have been made.
        ScriptedWindow scripted("property var calls: []\n"
                                "property int count: 0\n"
                                "function backdropViewStep(step, title) { calls.push(step + \"/\" + title); count = calls.length;"
                                " return 1 }\n"
                                "Rectangle { objectName: \"gameHero\"; x: 10; y: 20; width: 64; height: 32; color: "
                                + colour + " }\n");
        QVERIFY2(scripted.window(), qPrintable(scripted.errors()));
        // Captures are written as the prefix plus the step number plus .png inside the temporary
        // folder, which is removed with the test.
        const QString prefix = folder.filePath(QStringLiteral("bd-"));
        const QStringList arguments{"orvanel", "--backdrop-view-check", "--backdrop-capture", prefix};
        QList<int> codes;
        SelfTestExit exit([&codes](int code) { codes << code; });
        MessageLog log;
        // StepDriver runs the scenario's steps on the scripted window, one advance per tick, and
        // reports through the same exit.
        StepDriver driver(backdropScenario(arguments, scripted.window(), exit), {arguments, scripted.window(), {}}, exit);
        for (int i = 0; i < 40 && !exit.finished(); ++i)
            driver.tick();
        QCOMPARE(codes, QList<int>{code});
        QCOMPARE(log.lines(QStringLiteral("critical")), critical);
        const QVariantList calls = scripted.window()->property("calls").toList();
        // The first call is step 0 with the title the scenario uses for its title and viewport
        // comparisons.
        QCOMPARE(calls.first().toString(), QStringLiteral("0/Percussion Master Plus"));
        const QImage crop(prefix + QStringLiteral("1.png"));
        // The step 1 crop is the hero's 64 by 32 rectangle in device pixels; at a ratio of 2 that
        // is 128 by 64.
        QCOMPARE(crop.size(), QSize(64, 32) * scripted.window()->devicePixelRatio());
        // Step 2 has no crop role, so nothing is written for it.
        QVERIFY(!QFileInfo::exists(prefix + QStringLiteral("2.png")));
        // Step 25 is the last step with a crop role and is reached only when the run passes.
        if (code == 0)
            QVERIFY(QFileInfo::exists(prefix + QStringLiteral("25.png")));
    }

    // backdropCropRole returns 0 for a step with no capture; every other step is listed as its
    // number followed by its role character.
    void backdropCropRoles()
    {
        QString roles;
        for (int step = 0; step <= 25; ++step) {
            if (const char role = backdropCropRole(step))
                roles += QString::number(step) + QLatin1Char(role) + QLatin1Char(',');
        }
        // Steps 16, 19, 21 and 23 return a space, which is non-zero and so is still listed.
        QCOMPARE(roles, QStringLiteral("1A,4B,7b,9a,12b,14a,16 ,19 ,21 ,23 ,25a,"));
    }

    void heroCropScalesAndRounds()
    {
        QImage window(200, 100, QImage::Format_ARGB32);
        window.setDevicePixelRatio(2);
        // The crop is scaled by the device pixel ratio of 2 and rounded: a width of 20.5 gives 41
        // and a height of 10 gives 20.
        QCOMPARE(heroCrop(window, QRectF(10.25, 5, 20.5, 10)).size(), QSize(41, 20));
        // A zero-width rectangle gives a null image instead of an empty crop.
        QVERIFY(heroCrop(window, QRectF(0, 0, 0, 10)).isNull());
    }

    void gridWheelTargets()
    {
        // Steps are logged and always succeed; the scroll bar's WheelHandler records each wheel's
        // vertical delta and whether Control was held, and gameGrid is hidden so its wheel target
        // is missing.
        ScriptedWindow scripted("property var calls: []\n"
                                "property var wheels: []\n"
                                "function gridViewSmokeStep(step) { calls.push(step); return true }\n"
                                "Rectangle { objectName: \"gameGridScrollBar\"; width: 20; height: 200\n"
                                "    WheelHandler { onWheel: (event) => wheels.push(event.angleDelta.y + \"/\" "
                                "+ ((event.modifiers & Qt.ControlModifier) ? \"ctrl\" : \"\")) } }\n"
                                "Item { objectName: \"gameGrid\"; width: 100; height: 100; visible: false }\n");
        QVERIFY2(scripted.window(), qPrintable(scripted.errors()));
        QObject library;
        // A zoom of 125 differs from the default 100 used in the reflow rows.
        library.setProperty("gridZoom", 125);
        QList<int> codes;
        SelfTestExit exit([&codes](int code) { codes << code; });
        MessageLog log;
        StepDriver driver(gridViewScenario(scripted.window(), &library, exit), {{}, scripted.window(), {}}, exit);
        for (int i = 0; i < 40 && !exit.finished(); ++i)
            driver.tick();
        // The hidden grid ends the run with code 5 and names the missing target.
        QCOMPARE(codes, QList<int>{5});
        QCOMPARE(log.lines(QStringLiteral("critical")), QStringList{"Missing wheel target gameGrid"});
        // Step 14's target is hidden: the step function is not called for it.
        QCOMPARE(scripted.window()->property("calls").toList().size(), 14);
        // Before the hidden target, the scroll bar got a plain wheel of -120 and a Control wheel
        // of +120, in that order.
        QCOMPARE(scripted.window()->property("wheels").toStringList(), (QStringList{"-120/", "120/ctrl"}));
    }

    void gridFailureNamesZoomAndSlider()
    {
        // The step function returns false from step 3 on, and libraryZoom holds a slider value of
        // 3.
        ScriptedWindow scripted("function gridViewSmokeStep(step) { return step < 3 }\n"
                                "Item { objectName: \"libraryZoom\"; property real value: 3 }\n");
        QObject library;
        library.setProperty("gridZoom", 125);
        QList<int> codes;
        SelfTestExit exit([&codes](int code) { codes << code; });
        MessageLog log;
        StepDriver driver(gridViewScenario(scripted.window(), &library, exit), {{}, scripted.window(), {}}, exit);
        // Ten ticks are enough: steps 0 to 2 pass and step 3 fails.
        for (int i = 0; i < 10 && !exit.finished(); ++i)
            driver.tick();
        QCOMPARE(codes, QList<int>{5});
        // The failure message gives the step, the library's gridZoom and the slider's value.
        QCOMPARE(log.lines(QStringLiteral("critical")), QStringList{"Grid view regression failed at 3 zoom 125 slider 3"});
    }

    void selection_data()
    {
        QTest::addColumn<QByteArray>("browser");
        QTest::addColumn<QString>("click");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("critical");

        // The browser already shows the expected id igspc.sd1, which every row passes to the
        // check.
        const QByteArray restored = "Item { objectName: \"libraryBrowser\"; property string selectedGameId: \"igspc.sd1\" }";
        QTest::newRow("restored, nothing to click") << restored << QString() << 0 << QStringList();
        QTest::newRow("another selection shown")
            << QByteArray("Item { objectName: \"libraryBrowser\"; property string selectedGameId: \"igspc.rf5\" }")
            << QString() << 1 << QStringList{"Unexpected visible selection \"igspc.rf5\" \"igspc.sd1\""};
        // An empty selection that stays empty after the grace ticks fails with code 1.
        QTest::newRow("nothing shown after the grace ticks")
            << QByteArray("Item { objectName: \"libraryBrowser\"; property string selectedGameId: \"\" }") << QString() << 1
            << QStringList{"Selection was not restored \"\" \"igspc.sd1\""};
        // An empty body gives no libraryBrowser, so the check times out within the 40 ticks.
        QTest::newRow("no browser") << QByteArray() << QString() << 1 << QStringList{"Selection check timeout"};
        // The click target igspc.rf5 has no row, so the run ends with code 1, a warning and no
        // critical line.
        QTest::newRow("a row to click that is missing") << restored << QStringLiteral("igspc.rf5") << 1 << QStringList();
    }

    void selection()
    {
        QFETCH(QByteArray, browser);
        QFETCH(QString, click);
        QFETCH(int, code);
        QFETCH(QStringList, critical);
        ScriptedWindow scripted(browser);
        QObject cores;
        // catalogPending is false, so the check does not wait for the catalogue.
        cores.setProperty("catalogPending", false);
        QObject library;
        QList<int> codes;
        SelfTestExit exit([&codes](int code) { codes << code; });
        MessageLog log;
        // The check is given the expected id, the id to click (empty for none), the cores and
        // library objects, and the exit.
        LibrarySelectionCheck check({{}, scripted.window(), {}}, QStringLiteral("igspc.sd1"), click, &cores, &library, exit);
        for (int i = 0; i < 40 && !exit.finished(); ++i)
            check.tick();
        QCOMPARE(codes, QList<int>{code});
        QCOMPARE(log.lines(QStringLiteral("critical")), critical);
        // A requested click on a missing row is reported as a warning naming the gameItem target.
        if (!click.isEmpty())
            QVERIFY(log.lines(QStringLiteral("warning")).contains("Pointer target is missing or hidden: \"gameItem:igspc.rf5\""));
    }

    // A pending catalogue holds the check back: an empty selection that fails within 40 ticks in
    // the selection rows does not end the run here even after 100 ticks.
    void selectionWaitsWhileTheCatalogueIsPending()
    {
        ScriptedWindow scripted("Item { objectName: \"libraryBrowser\"; property string selectedGameId: \"\" }");
        QObject cores;
        cores.setProperty("catalogPending", true);
        QList<int> codes;
        SelfTestExit exit([&codes](int code) { codes << code; });
        LibrarySelectionCheck check({{}, scripted.window(), {}}, QStringLiteral("igspc.sd1"), QString(), &cores, nullptr, exit);
        for (int i = 0; i < 100; ++i)
            check.tick();
        QVERIFY(codes.isEmpty());
    }

    void freshLibrary_data()
    {
        QTest::addColumn<bool>("coresFresh");
        QTest::addColumn<bool>("systemCardVisible");
        QTest::addColumn<QString>("firstLocation");
        QTest::addColumn<int>("code");

        // Fresh cores, a hidden card for the uninstalled system and the application first among
        // the storage locations is the only row expected to pass with code 0.
        QTest::newRow("fresh") << true << false << "Application" << 0;
        QTest::newRow("a core that is not fresh") << false << false << "Application" << 8;
        QTest::newRow("an uninstalled system shown") << true << true << "Application" << 8;
        QTest::newRow("storage without the application first") << true << false << "Library" << 8;
    }

    void freshLibrary()
    {
        QFETCH(bool, coresFresh);
        QFETCH(bool, systemCardVisible);
        QFETCH(QString, firstLocation);
        QFETCH(int, code);
        // showPage records each requested page; systemCard:igspc is shown or hidden by the row,
        // and systemInstallCard is always present.
        ScriptedWindow scripted("property var pages: []\n"
                                "function showPage(page) { pages.push(page) }\n"
                                "Item { objectName: \"systemInstallCard\"; width: 10; height: 10 }\n"
                                "Item { objectName: \"systemCard:igspc\"; visible: "
                                + QByteArray(systemCardVisible ? "true" : "false") + " }\n");
        QVERIFY2(scripted.window(), qPrintable(scripted.errors()));
        // refresh sets busy, emits changed, clears busy, sets the row's first location name with
        // path /app, and emits changed again.
        ScriptedWindow backEnd("QtObject { id: overview; objectName: \"overview\"; property bool busy: false\n"
                               "    property string error: \"\"\n    property var locations: []\n"
                               "    signal changed()\n"
                               "    function refresh() { busy = true; changed(); busy = false; locations = [{name: \""
                               + firstLocation.toUtf8() + "\", path: \"/app\"}]; changed() } }\n"
                               "QtObject { objectName: \"registry\"; property var installed: []; property string root: \"/lib\" }\n");
        QVERIFY2(backEnd.window(), qPrintable(backEnd.errors()));
        // An empty model gives the 0 games in the expected info line.
        QStandardItemModel library;
        FreshLibraryCheck::Links links;
        links.registry = backEnd.window()->findChild<QObject *>("registry");
        links.library = &library;
        links.storageOverview = backEnd.window()->findChild<QObject *>("overview");
        links.coresFresh = [coresFresh] { return coresFresh; };
        links.systemIds = {QStringLiteral("igspc")};
        QList<int> codes;
        SelfTestExit exit([&codes](int code) { codes << code; });
        MessageLog log;
        FreshLibraryCheck check({{}, scripted.window(), {}}, links, exit, nullptr, {0, 1, 10000});
        check.start();
        // The check runs on the event loop after start, so the test waits up to ten seconds for
        // the exit.
        QTRY_VERIFY_WITH_TIMEOUT(exit.finished(), 10000);
        QCOMPARE(codes, QList<int>{code});
        const QStringList pages = scripted.window()->property("pages").toStringList();
        // The systems page is requested first in every row.
        QCOMPARE(pages.value(0), QStringLiteral("systems"));
        // The fresh row and the row whose first location is Library both take this branch; the
        // Library row still exits with 8, as checked above, and its critical lines are not
        // compared.
        if (coresFresh && !systemCardVisible) {
            QCOMPARE(pages.value(1), QStringLiteral("storage"));
            QVERIFY(log.lines(QStringLiteral("info")).contains(
                QStringLiteral("Fresh library 0 games; installed packages 0; application \"/app\"; library \"/lib\"")));
        } else {
            // Both the row with cores that are not fresh and the row with the system card visible
            // must log this single critical line.
            QCOMPARE(log.lines(QStringLiteral("critical")),
                     QStringList{"Fresh library exposed uninstalled content or hid its installation entry"});
        }
    }
};

// QTEST_MAIN creates the application and runs each private slot, with its rows, in order.
QTEST_MAIN(tst_LibraryScenarios)
#include "tst_libraryscenarios.moc"
