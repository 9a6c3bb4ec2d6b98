/*
 * Drives the aim test window against a scripted binding model published as aimModel, a recording
 * startupNavigation object and crosshair profiles made from a crosshairtest::TempLibrary. init
 * builds the library and its profiles, and each test then calls create. create publishes those
 * objects into a fresh KitFixture engine and instantiates an Item wrapping an AimTestWindow, so a
 * test can save a game profile between init and create and the window will see it. Tests start the
 * window with begin, switch tuning through setAimTestModal on the model, and act either through
 * model properties and invokable calls or by emitting clicked on named items. Results are read
 * back from window properties, from the model's recorded calls and previews, and from the
 * wrapper's accepted list; cleanup fails the test on any unexpected warning the fixture collected.
 */
#include "aimfakemodel.h"
#include "kitfixture.h"
#include "shellfixture.h"

#include "crosshairtestsupport.h"
#include "pagescreenshot.h"

#include <QQmlContext>
#include <QTest>

// The aim test window over a stand-in binding model and the real crosshair library: the
// introduction shown once, starting and abandoning, the sight size and sensitivity steps, shot
// marks, the exit prompt and its answers, closing with the editor, pictures in both schemes and
// languages, and the keyboard alone.
class tst_AimTestWindow : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls initMain before the application object exists, so kit-wide setup happens
    // ahead of any engine.
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void introductionOnce();
    void unreadyDeviceAbandons();
    void startingSize_data();
    void startingSize();
    void sensitivitySteps_data();
    void sensitivitySteps();
    void sightLimits();
    void shotsFade();
    void exitPromptKeepsOrDiscards();
    void editorClosedSkipsPrompt();
    void offCrosshairStillShowsSight();
    void screenshot_data();
    void screenshot();
    void keyboardOnly();
    void positionNotANumber();

private:
    // hints becomes the firstUseHintsEnabled context property; must run after init because it
    // hands the engine m_profiles.
    void create(bool hints);
    // A size of 0 asks for no particular size, so the window picks its own, as in startingSize's
    // appearance row; returns only once the window is visible.
    void start(const QVariantMap &values, int size = 0);
    // Tuning is switched on the model, not on the window; tests then expect the toolbar to appear
    // and size and sensitivity controls to respond only while it is on.
    void tune(bool on) { call(m_model, "setAimTestModal", {on}); }
    // Looks items up by name under the window's content item, so it yields null for items not
    // currently instantiated, which sensitivitySteps uses to check that the step buttons are
    // absent.
    QQuickItem *item(const QString &name) const { return itemByName(m_window->contentItem(), name); }

    // cleanup releases this after m_profiles, which was made from it.
    std::unique_ptr<crosshairtest::TempLibrary> m_library;
    std::unique_ptr<orvanel::CrosshairProfiles> m_profiles;
    // Recreated by each create call; the raw pointers below point at objects created through it
    // and are not owned by the test.
    std::unique_ptr<KitFixture> m_kit;
    QObject *m_model = nullptr;
    QObject *m_startup = nullptr;
    // The AimTestWindow itself, reached through the wrapper's tester alias.
    QQuickWindow *m_window = nullptr;
    // The wrapper Item, whose accepted property collects each adjustmentsAccepted emission.
    QQuickItem *m_root = nullptr;
};

void tst_AimTestWindow::init()
{
    // A fresh library per test keeps saved game profiles from carrying over; create is left to
    // each test so it can save a profile first.
    m_library = std::make_unique<crosshairtest::TempLibrary>();
    m_profiles = m_library->make();
}

void tst_AimTestWindow::create(bool hints)
{
    m_kit = std::make_unique<KitFixture>();
    m_kit->engine().rootContext()->setContextProperty(QStringLiteral("crosshairProfiles"), m_profiles.get());
    m_kit->engine().rootContext()->setContextProperty(QStringLiteral("firstUseHintsEnabled"), hints);
    // The hint store reports a name as due until markHintShown has been called with it, which is
    // what lets introductionOnce see the introduction only once.
    m_startup = m_kit->publish(QStringLiteral("startupNavigation"), R"(
import QtQml
QtObject {
    property var shown: []
    function hintDue(name) { return shown.indexOf(name) < 0 }
    function markHintShown(name) { shown = shown.concat([name]); return true }
})");
    m_model = m_kit->publish(QStringLiteral("aimModel"), aimfake::model);
    // d:1 is the device the window must give the selection back to when a start is abandoned, as
    // unreadyDeviceAbandons checks.
    m_model->setProperty("deviceId", QStringLiteral("d:1"));
    // ownerWindow falls back to null while the wrapper has no parent; each acceptance appends
    // values and size as two separate entries, so one acceptance grows accepted by two.
    m_root = qobject_cast<QQuickItem *>(m_kit->create(R"(
import QtQuick
import Orvanel
Item {
    anchors.fill: parent
    property alias tester: tester
    property var accepted: []
    AimTestWindow {
        id: tester
        bindingModel: aimModel
        ownerWindow: parent ? parent.Window.window : null
        onAdjustmentsAccepted: (values, size) => accepted = accepted.concat([values, size])
    }
})", QSize(900, 700)));
    QVERIFY(m_root);
    // The alias holds the window as a QObject; value<QQuickWindow *>() gives null if it is not a
    // QQuickWindow, which the next check catches.
    m_window = m_root->property("tester").value<QQuickWindow *>();
    QVERIFY(m_window);
}

void tst_AimTestWindow::cleanup()
{
    if (m_kit) {
        // m_kit is null until create runs, so this guard covers a test that stops before calling
        // it.
        const QString warnings = m_kit->unexpectedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    // Pointers into the fixture are dropped before the fixture is destroyed, and the profiles
    // before the library they came from.
    m_window = nullptr;
    m_kit.reset();
    m_profiles.reset();
    m_library.reset();
}

void tst_AimTestWindow::start(const QVariantMap &values, int size)
{
    // The first begin argument stays false here; only unreadyDeviceAbandons passes true.
    call(m_window, "begin", {false, values, size});
    QTRY_VERIFY(m_window->isVisible());
}

void tst_AimTestWindow::introductionOnce()
{
    // Hints on, so the first begin shows the introduction instead of the window.
    create(true);
    const QVariantMap values{{"mode", 1}, {"sensitivityX", 0.0025}, {"sensitivityY", 0.0025}};
    call(m_window, "begin", {false, values, 0});
    // The introduction is looked up under the fixture's window, not under the aim test window.
    QObject *intro = findByName(m_kit->window(), QStringLiteral("aimTestIntroduction"));
    QVERIFY(intro);
    QTRY_VERIFY(intro->property("opened").toBool());
    // Opening the introduction already records aim-test as shown, before Start is pressed.
    QCOMPARE(plain(m_startup->property("shown")).toStringList(), QStringList{"aim-test"});
    QVERIFY(!m_window->isVisible());
    // Emitting the Start button's clicked signal presses it without any input events.
    QMetaObject::invokeMethod(itemByName(m_kit->window()->contentItem(), "aimTestStart"), "clicked");
    QTRY_VERIFY(m_window->isVisible());
    QCOMPARE(plain(m_window->property("initialAim")).toMap(), values);
    m_window->close();
    QTRY_VERIFY(!m_window->isVisible());
    // The next test starts at once.
    call(m_window, "begin", {false, values, 0});
    QTRY_VERIFY(m_window->isVisible());
    // On the second begin the introduction from the first run stays hidden because aim-test is
    // already recorded.
    QVERIFY(!intro->property("visible").toBool());
}

void tst_AimTestWindow::unreadyDeviceAbandons()
{
    create(false);
    // With ready false the device never becomes ready, which drives the start timer to its limit.
    m_model->setProperty("ready", false);
    call(m_window, "begin", {true, QVariant(), 0});
    // Selected for the test, then given back when the device never became ready.
    QCOMPARE(plain(m_model->property("calls")).toStringList().first(), QStringLiteral("select:d:2"));
    // The test expects this timer to be running right after begin and to stop on its own after 31
    // attempts, within the 10-second timeout given below.
    QObject *timer = findByName(m_window, QStringLiteral("aimTestStartTimer"));
    QVERIFY(timer->property("running").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(!timer->property("running").toBool(), 10000);
    QCOMPARE(timer->property("attempts").toInt(), 31);
    QVERIFY(!m_window->isVisible());
    // The last recorded call gives the selection back to d:1, the deviceId set in create, and no
    // beginTest call was ever made.
    QCOMPARE(plain(m_model->property("calls")).toStringList().last(), QStringLiteral("select:d:1"));
    QVERIFY(!plain(m_model->property("calls")).toStringList().contains("beginTest"));
}

void tst_AimTestWindow::startingSize_data()
{
    // Rows check the precedence of the starting sight size: with no size given and nothing staged,
    // the saved profile's 36 is used; a staged 50 beats the profile; a size of 70 passed to begin
    // beats both. A staged 0 counts as nothing staged.
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("staged");
    QTest::addColumn<int>("expected");

    QTest::newRow("appearance") << 0 << 0 << 36;
    QTest::newRow("staged wins") << 0 << 50 << 50;
    QTest::newRow("given size wins") << 70 << 50 << 70;
}

void tst_AimTestWindow::startingSize()
{
    QFETCH(int, size);
    QFETCH(int, staged);
    QFETCH(int, expected);

    // Saved before create so the window reads this player 2 profile, whose size 36 is the
    // appearance row's answer.
    QVERIFY(m_profiles->saveGame(QStringLiteral("igspc.gun"), {QVariantMap{{"player", 2}, {"style", "ring"}, {"size", 36}}}));
    create(false);
    // staged is keyed by the player number as a string, matching player 2 in the saved profile.
    m_model->setProperty("staged", QVariantMap{{"2", staged}});
    start(QVariantMap{{"mode", 0}}, size);
    QCOMPARE(m_window->property("sightSize").toInt(), expected);
    // The initial size starts at the same value; exitPromptKeepsOrDiscards measures adjustments
    // against it.
    QCOMPARE(m_window->property("initialSize").toInt(), expected);
}

void tst_AimTestWindow::sensitivitySteps_data()
{
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariantMap>("previewed");

    // Mouse row: one step up multiplies each sensitivity by 1.05, 0.0025 to 0.002625 and 0.00125
    // to 0.0013125, and the text shows each against 0.0025, giving 105.0% and 52.5%.
    QTest::newRow("mouse up") << QVariantMap{{"mode", 1}, {"sensitivityX", 0.0025}, {"sensitivityY", 0.00125}} << 1
                              << "Sensitivity X / Y: 105.0% / 52.5%"
                              << QVariantMap{{"sensitivityX", 0.002625}, {"sensitivityY", 0.0013125}};
    // Stick row: one step down brings 0.03 and 0.015 to 0.02 and 0.01, shown as 2.0% and 1.0%.
    QTest::newRow("stick down to the floor") << QVariantMap{{"mode", 3}, {"speedX", 0.03}, {"speedY", 0.015}} << -1
                                             << "Speed X / Y: 2.0% / 1.0%" << QVariantMap{{"speedX", 0.02}, {"speedY", 0.01}};
    // Mode 0 has no sensitivity, so no line, no step buttons and no preview.
    QTest::newRow("absolute: nothing") << QVariantMap{{"mode", 0}} << 1 << QString() << QVariantMap();
}

void tst_AimTestWindow::sensitivitySteps()
{
    QFETCH(QVariantMap, values);
    QFETCH(int, steps);
    QFETCH(QString, text);
    QFETCH(QVariantMap, previewed);

    create(false);
    start(values);
    tune(true);
    QQuickItem *toolbar = item("aimTestToolbar");
    QTRY_VERIFY(toolbar->isVisible());
    // With first argument 1 this same model entry changes the sight size in sightLimits; here it
    // moves the sensitivity by steps.
    QMetaObject::invokeMethod(m_model, "aimTestShortcut", Q_ARG(int, 2), Q_ARG(int, steps));
    QQuickItem *line = item("testSensitivityText");
    QCOMPARE(line->isVisible(), !text.isEmpty());
    // The step buttons exist only for modes that have a sensitivity.
    QCOMPARE(item("testSensitivityStep5") != nullptr, !text.isEmpty());
    const QVariantList previews = plain(m_model->property("previews")).toList();
    if (text.isEmpty()) {
        QVERIFY(previews.isEmpty());
        return;
    }
    QCOMPARE(line->property("text").toString(), text);
    QCOMPARE(previews.size(), 1);
    const QVariantMap sent = previews.first().toMap();
    // Compared with a tolerance because products such as 0.0025 × 1.05 are not exact in double.
    for (auto it = previewed.begin(); it != previewed.end(); ++it)
        QVERIFY2(qAbs(sent.value(it.key()).toDouble() - it.value().toDouble()) < 1e-12, qPrintable(it.key()));
    // A refused preview leaves the working values alone.
    m_model->setProperty("acceptPreview", false);
    const QVariantMap before = plain(m_window->property("workingAim")).toMap();
    QMetaObject::invokeMethod(m_model, "aimTestShortcut", Q_ARG(int, 2), Q_ARG(int, 1));
    QCOMPARE(plain(m_window->property("workingAim")).toMap(), before);
}

void tst_AimTestWindow::sightLimits()
{
    create(false);
    // Started at 128; the plus click below leaves it there, so 128 is the largest size.
    start(QVariantMap{{"mode", 0}}, 128);
    // Not tuning: nothing changes.
    QMetaObject::invokeMethod(m_model, "aimTestShortcut", Q_ARG(int, 1), Q_ARG(int, -1));
    QCOMPARE(m_window->property("sightSize").toInt(), 128);
    tune(true);
    QMetaObject::invokeMethod(item("testSizePlus"), "clicked");
    QCOMPARE(m_window->property("sightSize").toInt(), 128);
    // Set directly to 8; minus then leaves it at 8, so 8 is the smallest size, while the size
    // shortcut with +1 still steps it to 9.
    m_window->setProperty("sightSize", 8);
    QMetaObject::invokeMethod(item("testSizeMinus"), "clicked");
    QCOMPARE(m_window->property("sightSize").toInt(), 8);
    QMetaObject::invokeMethod(m_model, "aimTestShortcut", Q_ARG(int, 1), Q_ARG(int, 1));
    QCOMPARE(m_window->property("sightSize").toInt(), 9);
}

void tst_AimTestWindow::shotsFade()
{
    create(false);
    start(QVariantMap{{"mode", 0}});
    // A valid in-window aim a quarter across and halfway down; before any pull the status reads
    // the trigger as released.
    m_model->setProperty("aimPosition", QVariantMap{{"x", 0.25}, {"y", 0.5}, {"valid", true}, {"outside", false}});
    QCOMPARE(item("aimTestStatus")->property("text").toString(), QStringLiteral("Trigger · Released"));
    // Each pull sets fire to 1 and then back to 0, so every press is a fresh change; four pulls
    // leave three marks, so only the newest three are kept.
    for (int pull = 0; pull < 4; ++pull) {
        m_model->setProperty("previewActions", QVariantMap{{"p2-fire", 1}});
        m_model->setProperty("previewActions", QVariantMap{{"p2-fire", 0}});
    }
    QCOMPARE(m_window->property("shotCount").toInt(), 3);
    // The oldest kept mark is drawn at half opacity and the newest at full.
    QCOMPARE(item("aimShot:0")->opacity(), 0.5);
    QCOMPARE(item("aimShot:2")->opacity(), 1.0);
    // Off-screen: no mark, and the warning status.
    m_model->setProperty("previewActions", QVariantMap{{"p2-off", 1}, {"p2-fire", 1}});
    QCOMPARE(m_window->property("shotCount").toInt(), 3);
    QCOMPARE(item("aimTestStatus")->property("text").toString(), QStringLiteral("Off-screen"));
    // The sight is hidden too while the aim is off-screen.
    QVERIFY(!item("aimTestSight")->isVisible());
    // Marks go once their time is up.
    QVariantList shots = plain(m_window->property("shots")).toList();
    // expires 0 puts every mark's deadline in the past; the window is expected to drop them by
    // itself, hence the polling compare after the copy is written back.
    for (QVariant &shot : shots) {
        QVariantMap map = shot.toMap();
        map.insert("expires", 0);
        shot = map;
    }
    m_window->setProperty("shots", shots);
    QTRY_COMPARE(m_window->property("shotCount").toInt(), 0);
}

void tst_AimTestWindow::exitPromptKeepsOrDiscards()
{
    create(false);
    const QVariantMap values{{"mode", 1}, {"sensitivityX", 0.0025}, {"sensitivityY", 0.0025}};
    start(values);
    // Without adjustments Escape closes at once.
    QTest::keyClick(m_window, Qt::Key_Escape);
    QTRY_VERIFY(!m_window->isVisible());
    start(values);
    // Kept so the accepted size can be checked to be exactly one more after one plus click.
    const int initial = m_window->property("initialSize").toInt();
    tune(true);
    QMetaObject::invokeMethod(item("testSizePlus"), "clicked");
    // Tuning is off before Escape; the prompt is expected to turn it back on while open and off
    // again on Continue.
    tune(false);
    QTest::keyClick(m_window, Qt::Key_Escape);
    QObject *prompt = findByName(m_window, QStringLiteral("aimTestAdjustmentsDialog"));
    QTRY_VERIFY(prompt->property("opened").toBool());
    QVERIFY(m_window->isVisible());
    QVERIFY(m_model->property("aimTestTuning").toBool());
    QMetaObject::invokeMethod(itemByName(m_window->contentItem(), "continueAimTest"), "clicked");
    QTRY_VERIFY(!prompt->property("visible").toBool());
    QVERIFY(!m_model->property("aimTestTuning").toBool());
    // Closing the window, not just Escape, brings up the prompt while an adjustment is pending.
    m_window->close();
    QTRY_VERIFY(prompt->property("opened").toBool());
    QMetaObject::invokeMethod(itemByName(m_window->contentItem(), "keepAimTestAdjustments"), "clicked");
    QTRY_VERIFY(!m_window->isVisible());
    const QVariantList accepted = plain(m_root->property("accepted")).toList();
    // Two entries, the values and the size, from a single acceptance.
    QCOMPARE(accepted.size(), 2);
    QCOMPARE(accepted.at(1).toInt(), initial + 1);
    // Keeping also ends the test on the model with endTest.
    QVERIFY(plain(m_model->property("calls")).toStringList().contains("endTest"));

    // Discard previews the starting values again.
    start(values);
    tune(true);
    QMetaObject::invokeMethod(item("testSensitivityPlus"), "clicked");
    m_window->close();
    QTRY_VERIFY(prompt->property("opened").toBool());
    QMetaObject::invokeMethod(itemByName(m_window->contentItem(), "discardAimTestAdjustments"), "clicked");
    QTRY_VERIFY(!m_window->isVisible());
    // After discarding, the last preview sent to the model equals the starting values, and
    // accepted still holds only the earlier acceptance.
    QCOMPARE(plain(m_model->property("previews")).toList().last().toMap(), values);
    QCOMPARE(plain(m_root->property("accepted")).toList().size(), 2);
}

void tst_AimTestWindow::editorClosedSkipsPrompt()
{
    create(false);
    start(QVariantMap{{"mode", 0}});
    tune(true);
    QMetaObject::invokeMethod(item("testSizePlus"), "clicked");
    // When the model reports the editor closed, the window closes despite a pending size change,
    // without prompting and without accepting it.
    QMetaObject::invokeMethod(m_model, "editorClosed");
    QTRY_VERIFY(!m_window->isVisible());
    QVERIFY(plain(m_root->property("accepted")).toList().isEmpty());
}

void tst_AimTestWindow::offCrosshairStillShowsSight()
{
    // A profile with the crosshair turned off and no template; the sight must still render during
    // the test.
    QVERIFY(m_profiles->saveGame(QStringLiteral("igspc.gun"), {QVariantMap{{"player", 2}, {"templateId", "builtin-none"},
                                                                            {"visibility", "off"}}}));
    create(false);
    start(QVariantMap{{"mode", 0}}, 40);
    tune(true);
    QQuickItem *sight = item("aimTestSight");
    QTRY_VERIFY(sight->isVisible());
    QQuickItem *image = itemByName(sight, QStringLiteral("renderedCrosshair"));
    // The sight image is a PNG data URL drawn at the 40 pixel size passed to begin.
    QVERIFY(image->property("source").toUrl().toString().startsWith(QLatin1String("data:image/png;base64,")));
    QCOMPARE(image->width(), 40.0);
    // Nothing stored changed.
    QCOMPARE(m_profiles->gameProfile(QStringLiteral("igspc.gun"), 2).value("visibility").toString(), QStringLiteral("off"));
}

void tst_AimTestWindow::screenshot_data()
{
    // The window covers its display, whatever the owner's size.
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("language");
    // Each row pairs a colour scheme with a locale, so both schemes run in both languages.
    QTest::newRow("light en") << "Silver fox" << "en";
    QTest::newRow("dark zh_CN") << "Graphite" << "zh_CN";
    QTest::newRow("dark en") << "Graphite" << "en";
    QTest::newRow("light zh_CN") << "Silver fox" << "zh_CN";
}

// The test while tuning a mouse aim, with a shot, the sight at the aim and the toolbar; then the
// exit prompt. The game area has the accent border, the sight its player's colour.
void tst_AimTestWindow::screenshot()
{
    QFETCH(QString, scheme);
    QFETCH(QString, language);
    create(false);
    // Theme and locale are applied after create and before start.
    m_kit->settings().setTheme(scheme);
    QVERIFY(m_kit->translations().setLocale(language));
    // Aim set before start so the sight and the first mark land a quarter across and halfway down
    // the aim area.
    m_model->setProperty("aimPosition", QVariantMap{{"x", 0.25}, {"y", 0.5}, {"valid", true}, {"outside", false}});
    start(QVariantMap{{"mode", 1}, {"sensitivityX", 0.0025}, {"sensitivityY", 0.00125}}, 48);
    m_model->setProperty("previewActions", QVariantMap{{"p2-fire", 1}});
    // Waits for the first mark before tuning, since the status checked below says shots are paused
    // while adjusting.
    QTRY_VERIFY(item("aimShot:0"));
    tune(true);
    QTRY_VERIFY(item("aimTestToolbar")->isVisible());
    QTest::qWait(300);
    QImage image = m_window->grabWindow();
    QVERIFY(image.save(pagescreenshot::path(QStringLiteral("aimtest"))));
    QObject *theme = m_kit->singleton("Theme");
    QQuickItem *area = item("playerAimPreview");
    // Samples a strip 1 pixel wide and 10 high at the area's left edge, from half its height down,
    // and expects the theme's accent colour there: the border.
    QVERIFY(pagescreenshot::colourIn(image, area, themeColor(theme, "accent"), QRectF(0, area->height() / 2, 1, 10)));
    QQuickItem *sight = item("aimTestSight");
    // The sight's centre, mapped into the area, must sit at 25% and 50% of the area's size,
    // rounded to whole pixels.
    QCOMPARE(sight->mapToItem(area, QPointF(sight->width() / 2, sight->height() / 2)).toPoint(),
             QPointF(0.25 * area->width(), 0.5 * area->height()).toPoint());
    // 0.0025 reads as 100.0% and 0.00125 as 50.0%.
    QCOMPARE(item("testSensitivityText")->property("text").toString().contains(QStringLiteral("100.0% / 50.0%")), true);
    // The minus button uses the Unicode minus sign, not a hyphen.
    QCOMPARE(item("testSizeMinus")->property("text").toString(), QStringLiteral("−"));
    // The status must equal the English text in English and differ from it in zh_CN.
    QCOMPARE(item("aimTestStatus")->property("text").toString() == QStringLiteral("Adjusting — shots paused"),
             language == QLatin1String("en"));

    // One size step makes an adjustment pending, so closing brings up the prompt for the second
    // picture.
    QMetaObject::invokeMethod(item("testSizePlus"), "clicked");
    m_window->close();
    QObject *prompt = findByName(m_window, QStringLiteral("aimTestAdjustmentsDialog"));
    QTRY_VERIFY(prompt->property("opened").toBool());
    QTest::qWait(300);
    QVERIFY(m_window->grabWindow().save(pagescreenshot::path(QStringLiteral("aimtest-prompt"))));
    QMetaObject::invokeMethod(itemByName(m_window->contentItem(), "discardAimTestAdjustments"), "clicked");
    QTRY_VERIFY(!m_window->isVisible());
}

// The canvas keeps the focus: the toolbar's buttons take none, a click on one leaves it there,
// and Escape reaches the canvas. The exit prompt ignores a press outside it, closes on Escape and
// the test goes on; a later Escape asks again.
void tst_AimTestWindow::keyboardOnly()
{
    create(false);
    start(QVariantMap{{"mode", 1}, {"sensitivityX", 0.0025}, {"sensitivityY", 0.0025}});
    // The item with focus at start; the rest of the test checks that focus comes back to it.
    QQuickItem *focused = m_window->activeFocusItem();
    QVERIFY(focused);
    tune(true);
    QTRY_VERIFY(item("aimTestToolbar")->isVisible());
    // Every toolbar button must be shown and refuse focus.
    for (const char *name : {"testSizeMinus", "testSizePlus", "testSensitivityMinus", "testSensitivityPlus",
                             "testSensitivityStep1", "testSensitivityStep5", "testSensitivityStep10"}) {
        QQuickItem *button = item(QString::fromLatin1(name));
        QVERIFY2(button && button->isVisible(), name);
        QCOMPARE(button->property("focusPolicy").toInt(), int(Qt::NoFocus));
    }
    QQuickItem *plus = item("testSizePlus");
    const int size = m_window->property("sightSize").toInt();
    // A real mouse click at the button's centre in window coordinates, not an emitted signal, so
    // focus handling is exercised.
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier,
                      plus->mapToScene(QPointF(plus->width() / 2, plus->height() / 2)).toPoint());
    QCOMPARE(m_window->property("sightSize").toInt(), size + 1);
    QCOMPARE(m_window->activeFocusItem(), focused);
    tune(false);

    QTest::keyClick(m_window, Qt::Key_Escape);
    QObject *prompt = findByName(m_window, QStringLiteral("aimTestAdjustmentsDialog"));
    QTRY_VERIFY(prompt->property("opened").toBool());
    // A press at (3, 3), outside the dialog, must leave it open; the 100 ms wait gives a close the
    // time to happen before the check.
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QTest::qWait(100);
    QVERIFY(prompt->property("visible").toBool());
    // Escape closes the prompt as Continue does: the window stays, tuning stays off and focus
    // returns to the starting item.
    QTest::keyClick(m_window, Qt::Key_Escape);
    QTRY_VERIFY(!prompt->property("visible").toBool());
    QVERIFY(m_window->isVisible());
    QVERIFY(!m_model->property("aimTestTuning").toBool());
    QTRY_COMPARE(m_window->activeFocusItem(), focused);
    // The size change is still pending, so the next Escape asks again.
    QTest::keyClick(m_window, Qt::Key_Escape);
    QTRY_VERIFY(prompt->property("opened").toBool());
    QMetaObject::invokeMethod(itemByName(m_window->contentItem(), "discardAimTestAdjustments"), "clicked");
    QTRY_VERIFY(!m_window->isVisible());
}

// A position whose numbers are none counts as no position: the sight stays on the window, a pull
// leaves no mark and the status waits for the device.
void tst_AimTestWindow::positionNotANumber()
{
    create(false);
    // x is NaN and y infinite while valid is true, so the window must reject non-finite
    // coordinates rather than trust the valid flag.
    m_model->setProperty("aimPosition", QVariantMap{{"x", qQNaN()}, {"y", qInf()}, {"valid", true}, {"outside", false}});
    start(QVariantMap{{"mode", 0}});
    QQuickItem *sight = item("aimTestSight");
    QVERIFY(qIsFinite(sight->x()) && qIsFinite(sight->y()));
    m_model->setProperty("previewActions", QVariantMap{{"p2-fire", 1}});
    // A short wait gives a mark time to appear, since the check is that none does.
    QTest::qWait(50);
    QString where;
    // Scanned for non-finite numbers before the emptiness check, so a failure names where one was
    // found.
    QVERIFY2(allFinite(plain(m_window->property("shots")), &where), qPrintable(where));
    QVERIFY(plain(m_window->property("shots")).toList().isEmpty());
    QVERIFY(qIsFinite(sight->x()) && qIsFinite(sight->y()));
    QCOMPARE(item("aimTestStatus")->property("text").toString(), QStringLiteral("Waiting for the selected device…"));
}

// The moc include is needed because the test class is declared in this .cpp.
QTEST_MAIN(tst_AimTestWindow)
#include "tst_aimtestwindow.moc"
