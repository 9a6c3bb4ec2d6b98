/*
 * Tests the aim settings dialog by building a fresh temporary crosshair library, its profiles, a
 * QML kit and the fake aim model for every test function, and tearing them down again afterwards.
 * Each test first sets properties on the model: the saved aim, the selected device, the proposed
 * mode, readings, and whether apply and stage are accepted. It then opens the dialog with begin()
 * and drives controls found by object name. Results are read back from dialog properties and from
 * what the model recorded: its call log, its list of previews and its applied map.
 */
#include "aimfakemodel.h"
#include "kitfixture.h"
#include "shellfixture.h"

#include "crosshairtestsupport.h"
#include "pagescreenshot.h"

#include <QQmlContext>
#include <QTest>

// The aim settings dialog over a stand-in binding model and the real crosshair library: opening
// for configured, unconfigured and disconnected aims, initialising a source, calibration, what
// "Apply" sends and stages, that every close ends the preview and reselects the device, pictures in
// both schemes and languages, and the keyboard alone.
class tst_AimSettingsDialog : public QObject
{
    Q_OBJECT
public:
    // Runs before QTEST_MAIN constructs the application object, so the kit's process-wide setup is
    // already in place when the application starts.
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void opening_data();
    void opening();
    void absoluteGunBindsSingleDisplayAndApplies();
    void relativeMouseWaitsForMotion();
    void calibration();
    void untouchedTuningKeepsStoredValues();
    void testedValuesAreSentAsShown_data();
    void testedValuesAreSentAsShown();
    void refusedApplyStaysOpen();
    void cancelEndsPreviewAndReselects();
    void detectionPicksAxis();
    void screenshot_data();
    void screenshot();
    void keyboardOnly();
    void damagedStoredAim_data();
    void damagedStoredAim();

private:
    // Opens the dialog and waits until it reports itself opened. The zero wait then lets events
    // queued by opening run before the test touches any control.
    void begin()
    {
        call(m_dialog, "begin");
        QTRY_VERIFY(m_dialog->property("opened").toBool());
        QTest::qWait(0);
    }
    // Controls are searched from the window's content item by object name, so a renamed control
    // makes this return null and the caller then fails.
    QQuickItem *control(const QString &name) const
    {
        return itemByName(m_kit->window()->contentItem(), name);
    }
    // The fake model's ordered call log, such as "apply", "stage:40", "endPreview" and
    // "select:d:1". Tests compare index positions in it to check the order of calls.
    QStringList calls() const { return plain(m_model->property("calls")).toStringList(); }
    QString message() const { return m_dialog->property("validationMessage").toString(); }

    // Destroyed in cleanup in the reverse order of init: the kit goes first, then the profiles,
    // then the library that produced them.
    std::unique_ptr<crosshairtest::TempLibrary> m_library;
    std::unique_ptr<orvanel::CrosshairProfiles> m_profiles;
    std::unique_ptr<KitFixture> m_kit;
    // Both pointers are set anew by each init and are not deleted here.
    QObject *m_model = nullptr;
    QObject *m_dialog = nullptr;
};

// The profiles must be registered as a context property before the QML is created, because the
// dialog reads crosshairProfiles while it is being built.
void tst_AimSettingsDialog::init()
{
    m_library = std::make_unique<crosshairtest::TempLibrary>();
    m_profiles = m_library->make();
    m_kit = std::make_unique<KitFixture>();
    m_kit->engine().rootContext()->setContextProperty(QStringLiteral("crosshairProfiles"), m_profiles.get());
    // The published model is also the dialog's bindingModel in the QML below, so property writes
    // made through m_model are what the dialog sees.
    m_model = m_kit->publish(QStringLiteral("aimModel"), aimfake::model);
    auto *root = qobject_cast<QQuickItem *>(m_kit->create(R"(
import QtQuick
import Orvanel
Item {
    anchors.fill: parent
    property alias dialog: dialog
    AimSettingsDialog { id: dialog; bindingModel: aimModel }
})", QSize(1000, 900)));
    QVERIFY(root);
    // The wrapper exposes the dialog through an alias, so tests reach its properties and methods
    // without searching the object tree.
    m_dialog = root->property("dialog").value<QObject *>();
}

void tst_AimSettingsDialog::cleanup()
{
    // Any QML warning the kit did not expect fails the test that just ran, even if all its checks
    // passed.
    if (m_kit) {
        const QString warnings = m_kit->unexpectedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    m_kit.reset();
    m_profiles.reset();
    m_library.reset();
}

// Each row gives the saved aim and the model's selected device, then the source, picker text and
// validation message expected after opening. An empty expected message means the dialog must be
// ready to apply.
void tst_AimSettingsDialog::opening_data()
{
    QTest::addColumn<QVariantMap>("saved");
    QTest::addColumn<QString>("selected");  // the model's device before opening
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("pickerText");
    QTest::addColumn<QString>("expected");

    // With no saved aim, an empty selection and a "d:5" selection (the row names these keyboard
    // and MIDI) both leave the source empty. A "d:3" selection (a pad) becomes the source at once.
    QTest::newRow("unconfigured, keyboard selected") << QVariantMap{{"configured", false}} << "" << ""
                                                     << "Select an aiming device" << "Select an aiming device.";
    QTest::newRow("unconfigured, MIDI selected") << QVariantMap{{"configured", false}} << "d:5" << ""
                                                 << "Select an aiming device" << "Select an aiming device.";
    QTest::newRow("unconfigured, pad selected") << QVariantMap{{"configured", false}} << "d:3" << "d:3" << "Pad" << "";
    // The aim is saved but its device id is empty, so the picker reports a disconnected device
    // rather than taking the selected "d:3".
    QTest::newRow("configured, disconnected") << QVariantMap{{"configured", true}, {"deviceId", ""}, {"mode", 1}} << "d:3"
                                              << "" << "Assigned device disconnected" << "Select an aiming device.";
    // The saved "d:3" wins over the selected "d:1". Indices 2 and 1 are checked below as RX and
    // LY.
    QTest::newRow("configured stick") << QVariantMap{{"configured", true}, {"deviceId", "d:3"}, {"mode", 3}, {"xIndex", 2},
                                                     {"yIndex", 1}, {"surface", "main"}}
                                      << "d:1" << "d:3" << "Pad" << "";
}

void tst_AimSettingsDialog::opening()
{
    QFETCH(QVariantMap, saved);
    QFETCH(QString, selected);
    QFETCH(QString, source);
    QFETCH(QString, pickerText);
    QFETCH(QString, expected);

    // Every row shares the same player axes and surface, so the title must read "Player 2 aiming"
    // in all of them.
    saved.insert("player", QVariantMap{{"x", "p2-x"}, {"y", "p2-y"}});
    saved.insert("surface", "main");
    m_model->setProperty("aimConfiguration", saved);
    m_model->setProperty("deviceId", selected);
    m_model->setProperty("proposedMode", 3);
    begin();
    QCOMPARE(m_dialog->property("title").toString(), QStringLiteral("Player 2 aiming"));
    QCOMPARE(m_dialog->property("sourceId").toString(), source);
    QCOMPARE(control("aimSourcePicker")->property("displayText").toString(), pickerText);
    QTRY_COMPARE(message(), expected);
    // The Apply button and previewReady must both follow the message: each is enabled exactly when
    // no message is shown.
    QCOMPARE(control("applyAimSettings")->isEnabled(), expected.isEmpty());
    QCOMPARE(m_dialog->property("previewReady").toBool(), expected.isEmpty());
    if (saved.value("configured").toBool() && !source.isEmpty()) {
        // The saved axes are chosen, not the first two.
        QCOMPARE(control("aimXAxis")->property("currentText").toString(), QStringLiteral("RX"));
        QCOMPARE(control("aimYAxis")->property("currentText").toString(), QStringLiteral("LY"));
    }
}

void tst_AimSettingsDialog::absoluteGunBindsSingleDisplayAndApplies()
{
    // A saved game profile for player 2 with size 40 is what later makes pendingCrosshairSize 40
    // and the log entry "stage:40".
    QVERIFY(m_profiles->saveGame(QStringLiteral("igspc.gun"), {QVariantMap{{"player", 2}, {"style", "cross"}, {"size", 40}}}));
    m_model->setProperty("deviceId", QStringLiteral("d:1"));
    begin();
    // The model had "d:1" selected; choosing "d:2" here switches to the absolute gun, which gives
    // mode 0.
    call(m_dialog, "chooseSource", {QStringLiteral("d:2")});
    QTRY_COMPARE(message(), QString());
    QCOMPARE(m_dialog->property("aimMode").toInt(), 0);
    // With a single display, the main surface is bound to it without the user picking one.
    QCOMPARE(plain(m_dialog->property("displayBindings")).toMap().value("main").toString(), QStringLiteral("display:a"));
    // An absolute device has no "Current game window" choice.
    QCOMPARE(plain(m_dialog->property("displays")).toList().size(), 1);
    QCOMPARE(m_dialog->property("pendingCrosshairSize").toInt(), 40);
    QVERIFY(control("applyAimSettings")->isEnabled());
    QMetaObject::invokeMethod(control("applyAimSettings"), "clicked");
    QTRY_VERIFY(!m_dialog->property("visible").toBool());
    const QVariantMap applied = plain(m_model->property("applied")).toMap();
    QCOMPARE(applied.value("mode").toInt(), 0);
    QCOMPARE(applied.value("xIndex").toInt(), 0);
    QCOMPARE(applied.value("yIndex").toInt(), 1);
    QCOMPARE(applied.value("surface").toString(), QStringLiteral("main"));
    // An absolute gun is expected to replace the existing source and to drop the default pointer
    // buttons.
    QCOMPARE(applied.value("replaceSource").toBool(), true);
    QCOMPARE(applied.value("removeDefaultPointerButtons").toBool(), true);
    const QStringList log = calls();
    // Required order: apply, then stage, then end the preview, and last reselect "d:1", the device
    // that was selected before the dialog opened.
    QVERIFY(log.indexOf("apply") < log.indexOf("stage:40"));
    QVERIFY(log.indexOf("stage:40") < log.lastIndexOf("endPreview"));
    QCOMPARE(log.last(), QStringLiteral("select:d:1"));
}

void tst_AimSettingsDialog::relativeMouseWaitsForMotion()
{
    // A proposed mode of -1 leaves the relative device undetermined, so the dialog shows a prompt
    // to move it and Apply stays disabled.
    m_model->setProperty("proposedMode", -1);
    m_model->setProperty("deviceId", QStringLiteral("d:1"));
    begin();
    QCOMPARE(m_dialog->property("sourceId").toString(), QStringLiteral("d:1"));
    QCOMPARE(message(), QStringLiteral("Move this device to identify its aiming mode."));
    QVERIFY(!control("applyAimSettings")->isEnabled());
    // The model proposes mode 1 once it has a relative reading; the next refresh initialises.
    m_model->setProperty("proposedMode", 1);
    // The dialog only re-reads the proposal when the model signals a change; setting the property
    // alone is not enough.
    QMetaObject::invokeMethod(m_model, "changed");
    QTRY_COMPARE(message(), QString());
    QCOMPARE(m_dialog->property("aimMode").toInt(), 1);
    QVERIFY(control("aimSensitivityX")->isVisible());
    // A fresh relative aim starts its X sensitivity box at 100, which is 0.0025 under the
    // 0.0025/100 step scale used later in this file.
    QCOMPARE(control("aimSensitivityX")->property("value").toInt(), 100);
}

void tst_AimSettingsDialog::calibration()
{
    // The calibration maps x to 2x - 0.5, so x = 0.25 gives 0 and x = 0.75 gives 1. Those are the
    // edges the fields must show.
    m_model->setProperty("aimConfiguration", QVariantMap{{"configured", true}, {"deviceId", "d:2"}, {"mode", 0},
                                                         {"xIndex", 0}, {"yIndex", 1}, {"calibration", QVariantList{2, 0, -0.5, 0, 2, -0.5}},
                                                         {"displays", QVariantList{QVariantMap{{"surface", "main"}, {"display", "display:a"}}}},
                                                         {"surface", "main"}, {"player", QVariantMap{{"x", "p2-x"}}}});
    begin();
    // Setting checked alone does not run the toggled handler, so the signal is invoked by hand to
    // reveal the calibration fields.
    control("aimAdvanced")->setProperty("checked", true);
    QMetaObject::invokeMethod(control("aimAdvanced"), "toggled");
    const QStringList fields{"aimCalibrationLeft", "aimCalibrationRight", "aimCalibrationTop", "aimCalibrationBottom"};
    const QStringList shown{"0.25", "0.75", "0.25", "0.75"};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(control(fields.at(i))->property("text").toString(), shown.at(i));
    const int previewsBefore = plain(m_model->property("previews")).toList().size();
    // Left 0.2 and right 0.25 are only 0.05 apart, below the 0.0625 minimum. The edges are refused
    // and no new preview is sent.
    control("aimCalibrationLeft")->setProperty("text", "0.2");
    control("aimCalibrationRight")->setProperty("text", "0.25");
    QMetaObject::invokeMethod(control("applyAimCalibration"), "clicked");
    QCOMPARE(m_dialog->property("localError").toString(),
             QStringLiteral("Calibration edges must be finite and at least 0.0625 apart."));
    QCOMPARE(plain(m_model->property("previews")).toList().size(), previewsBefore);
    // Reversed edges are allowed. Left 0.9 and right 0.1 give a scale of 1/(0.1-0.9) = -1.25 and
    // an offset of -0.9 × -1.25 = 1.125.
    control("aimCalibrationLeft")->setProperty("text", "0.9");
    control("aimCalibrationRight")->setProperty("text", "0.1");
    // An empty top with a bottom of 1 yields a Y scale of 1.0, which fits the empty top being read
    // as 0.
    control("aimCalibrationTop")->setProperty("text", "");
    control("aimCalibrationBottom")->setProperty("text", "1");
    QMetaObject::invokeMethod(control("applyAimCalibration"), "clicked");
    QCOMPARE(m_dialog->property("localError").toString(), QString());
    const QVariantList previews = plain(m_model->property("previews")).toList();
    QCOMPARE(previews.size(), previewsBefore + 1);
    const QVariantList sent = previews.last().toMap().value("calibration").toList();
    QCOMPARE(sent.size(), 6);
    QVERIFY(qAbs(sent.at(0).toDouble() + 1.25) < 1e-12 && qAbs(sent.at(2).toDouble() - 1.125) < 1e-12);
    QCOMPARE(sent.at(4).toDouble(), 1.0);
}

void tst_AimSettingsDialog::untouchedTuningKeepsStoredValues()
{
    // Stored sensitivityX 0.03 lies above what the box can show. At 0.0025/100 per step it would
    // be 1200, so the box stops at 1000.
    m_model->setProperty("aimConfiguration", QVariantMap{{"configured", true}, {"deviceId", "d:1"}, {"mode", 1},
                                                         {"sensitivityX", 0.03}, {"sensitivityY", 0.001}, {"xIndex", 0},
                                                         {"yIndex", 1}, {"surface", "main"}, {"player", QVariantMap{{"x", "p2-x"}}}});
    begin();
    QTRY_COMPARE(message(), QString());
    QCOMPARE(control("aimSensitivityX")->property("value").toInt(), 1000);
    // Until a box is changed, values() returns the stored numbers, not the box's clamped 1000 or
    // its rounded steps.
    QVariantMap values = plain(call(m_dialog, "values")).toMap();
    QCOMPARE(values.value("sensitivityX").toDouble(), 0.03);
    QCOMPARE(values.value("sensitivityY").toDouble(), 0.001);
    // A changed box sends its own value, the other keeps the stored one.
    control("aimSensitivityY")->forceActiveFocus();
    // Y starts at 0.001, which is 40 steps. One Up key gives 41, and 41 × 0.000025 = 0.001025 is
    // sent. X keeps its stored 0.03.
    QTest::keyClick(m_kit->window(), Qt::Key_Up);
    values = plain(call(m_dialog, "values")).toMap();
    QCOMPARE(values.value("sensitivityX").toDouble(), 0.03);
    QVERIFY(qAbs(values.value("sensitivityY").toDouble() - 0.0025 * 41 / 100) < 1e-12);
    // Values kept from the aim test win until a box changes.
    call(m_dialog, "takeTested", {QVariantMap{{"sensitivityX", 0.00401}, {"sensitivityY", 0.002}, {"speedX", 1}, {"speedY", 1}}, 30});
    QCOMPARE(control("aimSensitivityX")->property("value").toInt(), 160);
    QCOMPARE(plain(call(m_dialog, "values")).toMap().value("sensitivityX").toDouble(), 0.00401);
    QCOMPARE(m_dialog->property("pendingCrosshairSize").toInt(), 30);
}

void tst_AimSettingsDialog::testedValuesAreSentAsShown_data()
{
    QTest::addColumn<QVariantMap>("saved");
    // A step is either a box object name, which is stepped up once with the Up key, or "choose:"
    // followed by a device id, which is passed to chooseSource.
    QTest::addColumn<QStringList>("steps"); // a box stepped up by its object name, or "choose:" a device
    QTest::addColumn<bool>("aimTested");    // false: the test changed the sight size only

    const QVariantMap mouse{{"configured", true}, {"deviceId", "d:1"}, {"mode", 1}, {"xIndex", 0}, {"yIndex", 1},
                            {"sensitivityX", 0.001}, {"sensitivityY", 0.0015}, {"speedX", 0.5}, {"speedY", 0.6},
                            {"surface", "main"}, {"player", QVariantMap{{"x", "p2-x"}}}};
    // The stick row is the mouse row moved to "d:3" with mode 3, so both share the same stored
    // tuning values.
    QVariantMap stick = mouse;
    stick.insert("deviceId", "d:3");
    stick.insert("mode", 3);
    QTest::newRow("mouse, X sensitivity changed") << mouse << QStringList{"aimSensitivityX"} << true;
    QTest::newRow("mouse, Y sensitivity changed") << mouse << QStringList{"aimSensitivityY"} << true;
    QTest::newRow("mouse, another device") << mouse << QStringList{"choose:d:3"} << true;
    QTest::newRow("mouse, another device and back") << mouse << QStringList{"choose:d:3", "choose:d:1"} << true;
    QTest::newRow("stick, X speed changed") << stick << QStringList{"aimSpeedX"} << true;
    QTest::newRow("stick, Y speed changed") << stick << QStringList{"aimSpeedY"} << true;
    QTest::newRow("stick, another device") << stick << QStringList{"choose:d:1"} << true;
    // Stored values beyond the boxes' ranges (at most 0.025 and 10) that the test passed through.
    QVariantMap beyond = mouse;
    beyond.insert({{"sensitivityX", 0.03}, {"sensitivityY", 0.03}, {"speedX", 12.0}, {"speedY", 12.0}});
    QTest::newRow("mouse beyond the boxes, sight tested, another device and back")
        << beyond << QStringList{"choose:d:3", "choose:d:1"} << false;
}

// Once the tested values give way (a box changed, another device), every sensitivity and speed
// the test changed is sent as its box shows it: the tested ones the boxes took, not the stored
// ones beneath; one the test left as it was keeps its stored value.
void tst_AimSettingsDialog::testedValuesAreSentAsShown()
{
    QFETCH(QVariantMap, saved);
    QFETCH(QStringList, steps);
    QFETCH(bool, aimTested);

    m_model->setProperty("aimConfiguration", saved);
    // The proposed mode matches the other device a row may switch to: mode 3 for "d:3" when the
    // saved aim is the mouse, and mode 1 for "d:1" when it is the stick.
    m_model->setProperty("proposedMode", saved.value("deviceId") == "d:3" ? 1 : 3);
    begin();
    QTRY_COMPARE(message(), QString());
    // The test begins from the dialog's values and hands back its own.
    const QVariantMap sent = plain(call(m_dialog, "values")).toMap();
    // The tested values show as 160, 200, 200 and 300. 0.00401 and 2.004 are truncated, so once
    // the boxes take over, 0.004 and 2.0 are sent instead.
    const QVariantMap tested = aimTested ? QVariantMap{{"sensitivityX", 0.00401}, {"sensitivityY", 0.005}, {"speedX", 2.004},
                                                       {"speedY", 3}}
                                         : sent;
    // The third argument is what the test started from. Passing the dialog's own values lets it
    // tell which fields the test actually changed.
    call(m_dialog, "takeTested", {tested, 30, sent});
    const QStringList boxes{"aimSensitivityX", "aimSensitivityY", "aimSpeedX", "aimSpeedY"};
    const QList<int> shownTested{160, 200, 200, 300};
    for (int at = 0; aimTested && at < boxes.size(); ++at)
        QCOMPARE(control(boxes[at])->property("value").toInt(), shownTested[at]);

    for (const QString &step : steps) {
        if (step.startsWith("choose:")) {
            call(m_dialog, "chooseSource", {step.mid(7)});
            QTRY_COMPARE(message(), QString());
        } else {
            // The box must be visible before focus and a key press can reach it; sensitivity and
            // speed boxes appear only for their own modes.
            QTRY_VERIFY(control(step)->isVisible());
            control(step)->forceActiveFocus();
            QTest::keyClick(m_kit->window(), Qt::Key_Up);
        }
    }
    const QVariantMap values = plain(call(m_dialog, "values")).toMap();
    const QStringList keys{"sensitivityX", "sensitivityY", "speedX", "speedY"};
    // One box step is 0.0025/100 for sensitivity and 0.01 for speed, so a box showing 160 sends
    // 0.004.
    const QList<double> scales{0.0025 / 100, 0.0025 / 100, 0.01, 0.01};
    for (int at = 0; at < keys.size(); ++at) {
        // A value the test did not change is sent as stored, whatever its box can show.
        const double shown = aimTested ? control(boxes[at])->property("value").toInt() * scales[at]
                                       : saved.value(keys[at]).toDouble();
        QVERIFY2(qAbs(values.value(keys[at]).toDouble() - shown) < 1e-12,
                 qPrintable(keys[at] + QStringLiteral(": sent %1, expected %2").arg(values.value(keys[at]).toDouble()).arg(shown)));
    }
    // What the preview was last given is the same.
    const QVariantMap previewed = plain(m_model->property("previews")).toList().last().toMap();
    for (const QString &key : keys)
        QCOMPARE(previewed.value(key).toDouble(), values.value(key).toDouble());
}

void tst_AimSettingsDialog::refusedApplyStaysOpen()
{
    m_model->setProperty("deviceId", QStringLiteral("d:3"));
    m_model->setProperty("proposedMode", 3);
    begin();
    QTRY_COMPARE(message(), QString());
    // With apply refused, the dialog stays open and shows the model's error text. No stage call
    // may follow a refused apply.
    m_model->setProperty("acceptApply", false);
    QMetaObject::invokeMethod(control("applyAimSettings"), "clicked");
    QVERIFY(m_dialog->property("visible").toBool());
    QCOMPARE(control("aimErrorLine")->property("text").toString(), QStringLiteral("Unknown game screen display binding"));
    QVERIFY(!calls().join(",").contains("stage:"));
    m_model->setProperty("acceptApply", true);
    // A refused stage must also keep the dialog open, even though the apply before it was
    // accepted.
    m_model->setProperty("acceptStage", false);
    QMetaObject::invokeMethod(control("applyAimSettings"), "clicked");
    QVERIFY(m_dialog->property("visible").toBool());
}

void tst_AimSettingsDialog::cancelEndsPreviewAndReselects()
{
    // The selected "d:4" differs from the saved "d:3" and from the "d:1" chosen later, so the
    // device restored on cancel can only come from the selection made before opening.
    m_model->setProperty("deviceId", QStringLiteral("d:4"));
    m_model->setProperty("aimConfiguration", QVariantMap{{"configured", true}, {"deviceId", "d:3"}, {"mode", 2},
                                                         {"xIndex", 0}, {"yIndex", 1}, {"surface", "main"},
                                                         {"player", QVariantMap{{"x", "p2-x"}}}});
    begin();
    QTRY_COMPARE(message(), QString());
    // A configured aim starts a preview on opening, which is why Escape must end it.
    QVERIFY(!plain(m_model->property("previews")).toList().isEmpty());
    call(m_dialog, "chooseSource", {QStringLiteral("d:1")});
    QTest::keyClick(m_kit->window(), Qt::Key_Escape);
    QTRY_VERIFY(!m_dialog->property("visible").toBool());
    QCOMPARE(m_model->property("deviceId").toString(), QStringLiteral("d:4"));
    QVERIFY(calls().contains("endPreview"));
    QVERIFY(plain(m_model->property("applied")).isNull() || !m_model->property("applied").isValid());
}

void tst_AimSettingsDialog::detectionPicksAxis()
{
    m_model->setProperty("deviceId", QStringLiteral("d:3"));
    m_model->setProperty("proposedMode", 2);
    begin();
    QTRY_COMPARE(message(), QString());
    // The baseline readings are taken when detection starts. Axis "2" then moves by 0.4 and axis
    // "0" only by 0.02, so index 2 (RX) is picked and detecting clears.
    m_model->setProperty("readings", QVariantMap{{"0", 0.5}, {"1", 0.5}, {"2", 0.5}});
    call(m_dialog, "detectAxis", {QStringLiteral("x")});
    m_model->setProperty("readings", QVariantMap{{"0", 0.52}, {"1", 0.5}, {"2", 0.9}});
    // The dialog compares readings only when the model signals an observation; changing the
    // readings property alone would not trigger detection.
    QMetaObject::invokeMethod(m_model, "observationChanged");
    QCOMPARE(m_dialog->property("detecting").toString(), QString());
    QCOMPARE(control("aimXAxis")->property("currentText").toString(), QStringLiteral("RX"));
}

void tst_AimSettingsDialog::screenshot_data()
{
    // Adds one row per look (scheme and language) at a 1040 by 680 window. screenshot() reads the
    // language column from these rows.
    pagescreenshot::addLooks(QSize(1040, 680));
}

// Opened without a device, with the message in the warning colour; then the gun chosen and
// "Advanced" ticked, which shows the calibration section.
void tst_AimSettingsDialog::screenshot()
{
    QFETCH(QString, language);
    const QSize window = pagescreenshot::applyLook(*m_kit);
    QVERIFY(window.isValid());
    QTRY_COMPARE(m_kit->window()->size(), window);
    begin();
    QTRY_VERIFY(control("aimValidationMessage")->isVisible());
    // The pause lets animations finish before the grab, so the saved picture shows the settled
    // layout.
    QTest::qWait(300);
    QImage image = m_kit->window()->grabWindow();
    QVERIFY(image.save(pagescreenshot::path(QStringLiteral("aimsettings"))));
    QQuickItem *message = control("aimValidationMessage");
    // Only the first 120 pixels of the message, or its full width if smaller, are searched for the
    // warning colour, so its text is sampled and not blank space to its right.
    QVERIFY(pagescreenshot::colourIn(image, message, themeColor(m_kit->singleton("Theme"), "warning"),
                                     QRectF(0, 0, qMin(message->width(), 120.0), message->height())));
    QCOMPARE(message->property("text").toString() == QStringLiteral("Select an aiming device."), language == QLatin1String("en"));
    // The monitor, not the scaling mode of the same English word.
    QCOMPARE(control("aimDisplayCaption")->property("text").toString(),
             language == QLatin1String("en") ? QStringLiteral("Display") : QString::fromUtf8("显示器"));
    // The dialog must leave at least 32 pixels of the window free in each direction.
    QVERIFY(m_dialog->property("width").toReal() <= window.width() - 32);
    QVERIFY(m_dialog->property("height").toReal() <= window.height() - 32);

    call(m_dialog, "chooseSource", {QStringLiteral("d:2")});
    QTRY_COMPARE(this->message(), QString());
    // Setting advanced directly shows the calibration section without going through the checkbox.
    m_dialog->setProperty("advanced", true);
    QTest::qWait(300);
    QVERIFY(m_kit->window()->grabWindow().save(pagescreenshot::path(QStringLiteral("aimsettings-advanced"))));
    QTest::keyClick(m_kit->window(), Qt::Key_Escape);
    QTRY_VERIFY(!m_dialog->property("visible").toBool());
}

// Tab walks the controls from the device picker to "Apply" in reading order, with the focus frame
// on the buttons; a press outside leaves the dialog open, Escape closes it like "Cancel".
void tst_AimSettingsDialog::keyboardOnly()
{
    m_model->setProperty("deviceId", QStringLiteral("d:1"));
    m_kit->setKeyboardNavigation(true);
    begin();
    call(m_dialog, "chooseSource", {QStringLiteral("d:2")});
    QTRY_COMPARE(message(), QString());
    QWindow *window = m_kit->window();
    QTRY_VERIFY(m_kit->window()->activeFocusItem());
    QTest::qWait(50);
    // The focus chain is followed for at most 80 Tab steps from the current focus.
    const QStringList chain = tabChain(m_kit->window(), false, 80);
    const QStringList order{"aimSourcePicker", "aimDisplayPicker", "testAimDraft", "openGameCrosshairs", "aimAdvanced", "applyAimSettings"};
    // Starting at -1, each name must be found and must come after the previous one. A missing
    // control has index -1 and fails the check.
    int last = -1;
    for (const QString &name : order) {
        const int at = chain.indexOf(name);
        QVERIFY2(at > last, qPrintable(name + " in " + chain.join(", ")));
        last = at;
    }
    QCOMPARE(chain.last(), QStringLiteral("applyAimSettings"));
    // TabFocusReason matters: the next Tab must show the keyboard focus frame on the following
    // button.
    control("testAimDraft")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Tab);
    QTRY_VERIFY(control("openGameCrosshairs")->hasActiveFocus());
    QVERIFY(control("openGameCrosshairs")->property("keyboardFocusVisible").toBool());

    // A click at (3, 3) lands outside the dialog, which must stay open.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QTest::qWait(100);
    QVERIFY(m_dialog->property("visible").toBool());
    QTest::keyClick(window, Qt::Key_Escape);
    QTRY_VERIFY(!m_dialog->property("visible").toBool());
    // Escape acts like Cancel: the device "d:1" selected before opening is reselected last, and
    // nothing is applied.
    QCOMPARE(calls().last(), QStringLiteral("select:d:1"));
    QVERIFY(!calls().contains("apply"));
}

void tst_AimSettingsDialog::damagedStoredAim_data()
{
    QTest::addColumn<QVariantMap>("saved");
    const QVariantMap stick{{"configured", true}, {"deviceId", "d:3"}, {"mode", 3}, {"xIndex", 0}, {"yIndex", 1},
                            {"surface", "main"}};
    // Copies the valid stick aim and overwrites only the given keys, so each row damages just the
    // fields it names.
    const auto with = [&](const QVariantMap &more) {
        QVariantMap map = stick;
        for (auto it = more.begin(); it != more.end(); ++it)
            map.insert(it.key(), it.value());
        return map;
    };
    // A zero scale cannot be turned into edges, since dividing by it would give infinities.
    QTest::newRow("zero calibration scale") << with({{"calibration", QVariantList{0, 0, 0.5, 0, 0, 0.5}}});
    QTest::newRow("values out of range") << with({{"sensitivityX", 5.0}, {"sensitivityY", -1.0}, {"speedX", 400.0},
                                                  {"speedY", 0.0}, {"deadzone", 3.0}, {"exponent", 0.0}});
    QTest::newRow("not numbers") << with({{"sensitivityX", qQNaN()}, {"speedX", qInf()}, {"deadzone", qQNaN()},
                                          {"exponent", -qInf()}, {"calibration", QVariantList{qQNaN(), 0, 0, 0, 1, 0}}});
    QTest::newRow("short calibration") << with({{"calibration", QVariantList{2, 0}}});
}

// A stored aim the dialog cannot have written: it opens without errors, shows numbers, and what
// it previews and applies holds no NaN or infinity, also with a device listed twice.
void tst_AimSettingsDialog::damagedStoredAim()
{
    QFETCH(QVariantMap, saved);
    saved.insert("player", QVariantMap{{"x", "p2-x"}, {"y", "p2-y"}});
    QVariantList devices = plain(m_model->property("devices")).toList();
    // Index 2 of the model's device list is "d:3", so the saved device appears twice. The dialog
    // must still pick it and open cleanly.
    devices.append(devices.at(2)); // "d:3" twice
    m_model->setProperty("devices", devices);
    m_model->setProperty("aimConfiguration", saved);
    m_model->setProperty("deviceId", QStringLiteral("d:1"));
    begin();
    QTRY_COMPARE(message(), QString());
    QCOMPARE(m_dialog->property("sourceId").toString(), QStringLiteral("d:3"));
    m_dialog->setProperty("advanced", true);
    // Each spin box must hold a finite value within its from..to range, even when the stored
    // number is NaN, infinite or out of range.
    for (const char *name : {"aimSpeedX", "aimSpeedY", "aimDeadzone", "aimExponent"}) {
        QQuickItem *spin = control(QString::fromLatin1(name));
        QVERIFY2(spin, name);
        QVERIFY2(qIsFinite(spin->property("value").toDouble()), name);
        QVERIFY2(spin->property("value").toInt() >= spin->property("from").toInt()
                     && spin->property("value").toInt() <= spin->property("to").toInt(), name);
    }
    QString where;
    const QVariant values = call(m_dialog, "values");
    QVERIFY2(allFinite(values, &where), qPrintable(where));
    QVERIFY(!plain(m_model->property("previews")).toList().isEmpty());
    QVERIFY2(allFinite(plain(m_model->property("previews")), &where), qPrintable(where));
    QMetaObject::invokeMethod(control("applyAimSettings"), "clicked");
    QTRY_VERIFY(!m_dialog->property("visible").toBool());
    QVERIFY2(allFinite(plain(m_model->property("applied")), &where), qPrintable(where));
    // Even a short or zero-scale stored calibration must be applied as a full list of six numbers.
    QCOMPARE(plain(m_model->property("applied")).toMap().value("calibration").toList().size(), 6);
}

QTEST_MAIN(tst_AimSettingsDialog)
#include "tst_aimsettingsdialog.moc"
