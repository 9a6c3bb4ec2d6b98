/*
 * Drives the head-position dialog inside a small QML scene whose QtObject model records what the
 * dialog does to it: `sent` holds the last map given to setPositionConfiguration, `resets` counts
 * resetPositionConfiguration calls, and the root's `recentered` list collects recenter requests.
 * init builds a fresh fixture and scene for every test function, and cleanup fails the test on any
 * unexpected warning before dropping it. Each test first sets the model's properties, then opens
 * the dialog with begin(). It then works the dialog's controls by object name, through their
 * signals and properties, and finally reads back the dialog's state or the model's records.
 */
#include "kitfixture.h"
#include "shellfixture.h"
#include "pagescreenshot.h"

#include <QTest>

// The head-position dialog over a stand-in binding model with the model's own member names:
// opening from a setup, the sources and modes per device kind, what "Apply" sends (untouched
// controls keep the setup's values), "Remove" then "Apply", "Bind recenter…" and refusals; pictures
// in both schemes and languages, and the keyboard alone.
class tst_PositionSettingsDialog : public QObject
{
    Q_OBJECT
public:
    // Called by QTEST_MAIN before the application object is made, so the kit's setup runs ahead of
    // it.
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void opening_data();
    void opening();
    void applyMap_data();
    void applyMap();
    void removeThenApply();
    void recenterClosesThenEmits();
    void refusalsAndBusy();
    void screenshot_data();
    void screenshot();
    void keyboardOnly();
    void damagedSetup();

private:
    // Searches by object name from the window's content item rather than from m_root; it gives
    // null when no item has that name.
    QQuickItem *control(const QString &name) const
    {
        return itemByName(m_kit->window()->contentItem(), name);
    }
    // Tests put the setup into the model before calling this, since the opening test expects the
    // open dialog to show that setup; waiting for `opened` keeps later lookups from racing the
    // dialog's opening.
    void begin()
    {
        call(m_dialog, "begin");
        QTRY_VERIFY(m_dialog->property("opened").toBool());
    }

    // Owns the window and the scene; the three raw pointers below point into it, so they are valid
    // only from init until cleanup resets it.
    std::unique_ptr<KitFixture> m_kit;
    QObject *m_model = nullptr;
    QObject *m_dialog = nullptr;
    QQuickItem *m_root = nullptr;
};

void tst_PositionSettingsDialog::init()
{
    m_kit = std::make_unique<KitFixture>();
    // deviceControls changes with deviceId, which selectDevice sets. setPositionConfiguration
    // stores its argument in `sent` even when it refuses; with accept false it also sets coreError
    // and returns false. Devices d:3 (diagnostic) and d:4 (kind 5) exist to be left out of the
    // sources. The recentered handler appends the action together with the dialog's visibility at
    // that moment.
    m_root = qobject_cast<QQuickItem *>(m_kit->create(R"(
import QtQuick
import Orvanel
Item {
    anchors.fill: parent
    property alias dialog: dialog
    property alias model: model
    property var recentered: []
    QtObject {
        id: model
        property var devices: [
            { id: "d:1", name: "Desk <i>mouse</i>", kind: 1, diagnostic: false },
            { id: "d:2", name: "Pad", kind: 2, diagnostic: false },
            { id: "d:3", name: "Test pointer", kind: 1, diagnostic: true },
            { id: "d:4", name: "Keys", kind: 5, diagnostic: false }
        ]
        property string deviceId: ""
        readonly property var deviceControls: deviceId === "d:1"
            ? [{ elementKind: 3, channel: 0, index: 0, label: "X" }, { elementKind: 3, channel: 0, index: 1, label: "Y" }]
            : deviceId === "d:2"
            ? [{ elementKind: 2, channel: 0, index: 0, label: "LX" }, { elementKind: 2, channel: 0, index: 1, label: "LY" },
               { elementKind: 2, channel: 0, index: 3, label: "RX" }, { elementKind: 2, channel: 1, index: 4, label: "T" }]
            : []
        property var positionConfiguration: ({ group: { group: "p1", recenter: "p1-recenter", zones: true } })
        property bool busy: false
        property bool deviceCommandBusy: false
        property string coreError: ""
        property bool accept: true
        property var sent: null
        property int resets: 0
        signal liveStateChanged()
        function selectDevice(id) { deviceId = id; liveStateChanged() }
        function setPositionConfiguration(values) { sent = values; if (!accept) coreError = "Invalid position axis"; return accept }
        function resetPositionConfiguration() { resets++; return accept }
    }
    PositionSettingsDialog {
        id: dialog
        bindingModel: model
        onRecenterRequested: action => recentered = recentered.concat([action, dialog.visible])
    }
})", QSize(900, 800)));
    QVERIFY(m_root);
    // Both are reached through the root item's aliases.
    m_dialog = m_root->property("dialog").value<QObject *>();
    m_model = m_root->property("model").value<QObject *>();
}

void tst_PositionSettingsDialog::cleanup()
{
    if (m_kit) {
        // Read before the reset, while the fixture that collected the warnings still exists.
        const QString warnings = m_kit->unexpectedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    m_kit.reset();
}

void tst_PositionSettingsDialog::opening_data()
{
    QTest::addColumn<QVariantMap>("setup");
    QTest::addColumn<int>("source");    // index in the source choice
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("modes");
    QTest::addColumn<int>("response");
    QTest::addColumn<bool>("applyEnabled");

    // With no setup the source stays on the first entry, the "Choose…" prompt, so Apply is off;
    // 100 is the response the dialog starts from.
    QTest::newRow("no mapping") << QVariantMap{} << 0 << 2
                                << QStringList{"Absolute (return to center)", "Incremental (hold position)"} << 100 << false;
    // The response follows the setup's numbers: a mouse's sensitivity of 0.005 against the 0.0025
    // that applyMap shows as the default gives 200, and a pad's speed of 0.5 gives 50.
    QTest::newRow("mouse mapping") << QVariantMap{{"deviceId", "d:1"}, {"mode", 0}, {"sensitivityX", 0.005},
                                                  {"sourceName", "Desk mouse"}}
                                   << 1 << 0 << QStringList{"Incremental (hold position)"} << 200 << true;
    QTest::newRow("pad incremental") << QVariantMap{{"deviceId", "d:2"}, {"mode", 1}, {"speedX", 0.5}, {"xIndex", 3},
                                                    {"yIndex", 0}, {"sourceName", "Pad"}}
                                     << 2 << 1 << QStringList{"Absolute (return to center)", "Incremental (hold position)"}
                                     << 50 << true;
    // The device id is empty, so no source matches and Apply stays off, yet Remove is still shown
    // because sourceName is set.
    QTest::newRow("disconnected device") << QVariantMap{{"mode", 2}, {"deviceId", ""}, {"sourceName", "old-pad"}} << 0 << 2
                                         << QStringList{"Absolute (return to center)", "Incremental (hold position)"} << 100
                                         << false;
}

void tst_PositionSettingsDialog::opening()
{
    QFETCH(QVariantMap, setup);
    QFETCH(int, source);
    QFETCH(int, mode);
    QFETCH(QStringList, modes);
    QFETCH(int, response);
    QFETCH(bool, applyEnabled);

    // Every row carries the group, so the dialog always has a recenter action to offer.
    setup.insert("group", QVariantMap{{"group", "p1"}, {"recenter", "p1-recenter"}, {"zones", true}});
    m_model->setProperty("positionConfiguration", setup);
    begin();
    // Diagnostic pointers and MIDI devices are no sources; names are plain text.
    QStringList names;
    // The first entry is the prompt, then only the real, non-diagnostic devices of kinds 1 and 2;
    // the markup in "Desk <i>mouse</i>" is expected back unchanged.
    for (const QVariant &s : plain(m_dialog->property("sources")).toList())
        names << s.toMap().value("name").toString();
    QCOMPARE(names, (QStringList{"Choose a mouse or controller", "Desk <i>mouse</i>", "Pad"}));
    QCOMPARE(control("positionDevice")->property("currentIndex").toInt(), source);
    QCOMPARE(m_dialog->property("positionMode").toInt(), mode);
    QCOMPARE(plain(control("positionMode")->property("model")).toStringList(), modes);
    QCOMPARE(qRound(control("positionResponse")->property("value").toDouble()), response);
    QCOMPARE(control("applyPositionConfiguration")->isEnabled(), applyEnabled);
    QCOMPARE(control("clearPositionConfiguration")->isVisible(), setup.contains("sourceName"));
    // Only the pad row stores xIndex 3. In d:2's controls, index 3 is "RX", the third entry in
    // that list, so the axis is matched by control index and not by list position.
    if (setup.value("xIndex").toInt() == 3)
        QCOMPARE(control("positionXAxis")->property("currentText").toString(), QStringLiteral("RX"));
}

void tst_PositionSettingsDialog::applyMap_data()
{
    QTest::addColumn<QVariantMap>("setup");
    QTest::addColumn<QString>("choose");  // a source chosen by the user, or ""
    QTest::addColumn<double>("slider");   // a response the user moves to, or 0
    QTest::addColumn<QVariantMap>("expected");

    // The stored pad setup has no sensitivities, so any row that sends them expects the 0.0025
    // default.
    const QVariantMap stored{{"deviceId", "d:2"}, {"mode", 1}, {"speedX", 5}, {"speedY", 0.25}, {"deadzone", 0.8},
                             {"exponent", 2}, {"xIndex", 0}, {"yIndex", 1}, {"sourceName", "Pad"}};
    QTest::newRow("untouched keeps the setup") << stored << QString() << 0.0
        << QVariantMap{{"deviceId", "d:2"}, {"mode", 1}, {"speedX", 5}, {"speedY", 0.25}, {"deadzone", 0.8}, {"exponent", 2},
                       {"sensitivityX", 0.0025}, {"sensitivityY", 0.0025}};
    // The slider shows the speed of a pad's mode and the sensitivity of a mouse's: moved, it sets
    // that value of both axes, and the other stays as stored.
    QTest::newRow("moved response sets the speed of both axes") << stored << QString() << 200.0
        << QVariantMap{{"speedX", 2}, {"speedY", 2}, {"sensitivityX", 0.0025}, {"sensitivityY", 0.0025}, {"deadzone", 0.8}};
    const QVariantMap mouse{{"deviceId", "d:1"}, {"mode", 0}, {"sensitivityX", 0.005}, {"sensitivityY", 0.004},
                            {"speedX", 5}, {"speedY", 0.25}, {"xIndex", 0}, {"yIndex", 1}, {"sourceName", "Mouse"}};
    // For a mouse, 200 sends twice the 0.0025 default, 0.005, on both axes, replacing the stored
    // 0.004; the stored speeds 5 and 0.25 are sent as they were.
    QTest::newRow("moved response sets the sensitivity of both axes") << mouse << QString() << 200.0
        << QVariantMap{{"sensitivityX", 0.005}, {"sensitivityY", 0.005}, {"speedX", 5}, {"speedY", 0.25}};
    // Nothing is stored, so choosing d:1 alone must send the defaults: mode 0, sensitivity 0.0025,
    // speed 1, axes 0 and 1, no reverse, exponent 1.
    QTest::newRow("a mouse") << QVariantMap{} << "d:1" << 0.0
        << QVariantMap{{"deviceId", "d:1"}, {"mode", 0}, {"sensitivityX", 0.0025}, {"speedX", 1}, {"xIndex", 0}, {"yIndex", 1},
                       {"reverseX", false}, {"exponent", 1}};
}

void tst_PositionSettingsDialog::applyMap()
{
    QFETCH(QVariantMap, setup);
    QFETCH(QString, choose);
    QFETCH(double, slider);
    QFETCH(QVariantMap, expected);

    setup.insert("group", QVariantMap{{"group", "p1"}, {"recenter", "p1-recenter"}});
    m_model->setProperty("positionConfiguration", setup);
    begin();
    // Finds the chosen id's index in the sources and picks it; for the mouse, the mode choice must
    // then be locked.
    if (!choose.isEmpty()) {
        const QVariantList sources = plain(m_dialog->property("sources")).toList();
        for (int i = 0; i < sources.size(); ++i)
            if (sources.at(i).toMap().value("id") == choose)
                call(m_dialog, "chooseSource", {i});
        QVERIFY(!control("positionMode")->isEnabled());
    }
    // Setting the value and then emitting `moved` is what a drag looks like to the dialog; the
    // test expects the change to count only together with the signal.
    if (slider > 0) {
        control("positionResponse")->setProperty("value", slider);
        QMetaObject::invokeMethod(control("positionResponse"), "moved");
    }
    QVERIFY(control("applyPositionConfiguration")->isEnabled());
    QMetaObject::invokeMethod(control("applyPositionConfiguration"), "clicked");
    QTRY_VERIFY(!m_dialog->property("visible").toBool());
    const QVariantMap sent = plain(m_model->property("sent")).toMap();
    // Only the keys listed in `expected` are compared by value; every key in the list below must
    // be present in `sent`, whatever its value.
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QVERIFY2(sent.value(it.key()) == it.value(), qPrintable(it.key() + " = " + sent.value(it.key()).toString()));
    for (const char *key : {"deviceId", "mode", "xIndex", "yIndex", "sensitivityX", "sensitivityY", "speedX", "speedY",
                            "deadzone", "exponent", "reverseX", "reverseY"})
        QVERIFY2(sent.contains(key), key);
}

void tst_PositionSettingsDialog::removeThenApply()
{
    // After Remove the source returns to the prompt and Remove itself turns off. Picking a source
    // leaves the clearing state, so Remove is pressed a second time before Apply. Apply must then
    // reset exactly once and never call setPositionConfiguration.
    m_model->setProperty("positionConfiguration", QVariantMap{{"group", QVariantMap{{"group", "p1"}}}, {"sourceName", "Pad"},
                                                              {"deviceId", "d:2"}, {"mode", 2}});
    begin();
    QMetaObject::invokeMethod(control("clearPositionConfiguration"), "clicked");
    QCOMPARE(control("positionDevice")->property("currentIndex").toInt(), 0);
    QVERIFY(!control("clearPositionConfiguration")->isEnabled());
    // Choosing a source returns to editing.
    call(m_dialog, "chooseSource", {2});
    QVERIFY(!m_dialog->property("clearing").toBool());
    QMetaObject::invokeMethod(control("clearPositionConfiguration"), "clicked");
    QMetaObject::invokeMethod(control("applyPositionConfiguration"), "clicked");
    QTRY_VERIFY(!m_dialog->property("visible").toBool());
    QCOMPARE(m_model->property("resets").toInt(), 1);
    QVERIFY(!m_model->property("sent").isValid() || m_model->property("sent").isNull());
}

void tst_PositionSettingsDialog::recenterClosesThenEmits()
{
    begin();
    call(m_dialog, "chooseSource", {2});
    QMetaObject::invokeMethod(control("bindPositionRecenter"), "clicked");
    // The false recorded with the action shows that the dialog was already hidden when the
    // recentered handler ran.
    QCOMPARE(plain(m_root->property("recentered")).toList(), (QVariantList{"p1-recenter", false}));
}

void tst_PositionSettingsDialog::refusalsAndBusy()
{
    begin();
    call(m_dialog, "chooseSource", {2});
    QVERIFY(control("applyPositionConfiguration")->isEnabled());
    // Apply stays off while the model is busy.
    m_model->setProperty("busy", true);
    QVERIFY(!control("applyPositionConfiguration")->isEnabled());
    m_model->setProperty("busy", false);
    // With accept false the model refuses the map, and the dialog stays open showing the model's
    // coreError text.
    m_model->setProperty("accept", false);
    QMetaObject::invokeMethod(control("applyPositionConfiguration"), "clicked");
    QVERIFY(m_dialog->property("visible").toBool());
    QCOMPARE(control("positionError")->property("text").toString(), QStringLiteral("Invalid position axis"));
    // Same axis on both sides.
    control("positionYAxis")->setProperty("currentIndex", 0);
    QVERIFY(!control("applyPositionConfiguration")->isEnabled());
    // A mouse without axes shows the warning.
    m_model->setProperty("devices", QVariantList{QVariantMap{{"id", "d:9"}, {"name", "Bare"}, {"kind", 2}}});
    call(m_dialog, "chooseSource", {1});
    QVERIFY(control("positionAxesWarning")->isVisible());
    QVERIFY(!control("applyPositionConfiguration")->isEnabled());
}

void tst_PositionSettingsDialog::screenshot_data()
{
    // Adds a row for each look at 1040×680; the screenshot test reads `language` from these rows.
    pagescreenshot::addLooks(QSize(1040, 680));
}

// The pad chosen in the movement mode, with a refused "Apply" showing the model's text in the
// danger colour.
void tst_PositionSettingsDialog::screenshot()
{
    QFETCH(QString, language);
    const QSize window = pagescreenshot::applyLook(*m_kit);
    QVERIFY(window.isValid());
    QTRY_COMPARE(m_kit->window()->size(), window);
    begin();
    QQuickItem *device = control("positionDevice");
    // The index is set and `activated` is then emitted, as happens when a user picks from the
    // list; source 2 is the pad, and mode 1 is its second mode.
    device->setProperty("currentIndex", 2);
    QMetaObject::invokeMethod(device, "activated", Q_ARG(int, 2));
    QQuickItem *mode = control("positionMode");
    mode->setProperty("currentIndex", 1);
    QMetaObject::invokeMethod(mode, "activated", Q_ARG(int, 1));
    QCOMPARE(m_dialog->property("positionMode").toInt(), 1);
    m_model->setProperty("accept", false);
    QMetaObject::invokeMethod(control("applyPositionConfiguration"), "clicked");
    QTRY_VERIFY(control("positionError")->isVisible());
    QTest::qWait(300);
    const QImage image = m_kit->window()->grabWindow();
    QVERIFY(image.save(pagescreenshot::path(QStringLiteral("positionsettings"))));
    QQuickItem *error = control("positionError");
    // Looks for the theme's danger colour in the error label's first 120 pixels, or its whole
    // width when it is narrower.
    QVERIFY(pagescreenshot::colourIn(image, error, themeColor(m_kit->singleton("Theme"), "danger"),
                                     QRectF(0, 0, qMin(error->width(), 120.0), error->height())));
    // The English title is expected exactly when the language is "en", so the other language must
    // show a translated title.
    QCOMPARE(m_dialog->property("title").toString() == QStringLiteral("Head position"), language == QLatin1String("en"));
    // The dialog must keep at least 40 pixels in total, in each direction, inside the window.
    QVERIFY(m_dialog->property("width").toReal() <= window.width() - 40);
    QVERIFY(m_dialog->property("height").toReal() <= window.height() - 40);
    m_model->setProperty("accept", true);
    QTest::keyClick(m_kit->window(), Qt::Key_Escape);
    QTRY_VERIFY(!m_dialog->property("visible").toBool());
}

// The source choice has the focus on opening; Tab walks the choices, then "Bind recenter…",
// "Cancel" and "Apply"; a press outside leaves the dialog open, Escape closes it unapplied.
void tst_PositionSettingsDialog::keyboardOnly()
{
    // The source choice is expected to have focus on opening, and the pad is then picked so that
    // its axis choices join the tab chain.
    m_kit->setKeyboardNavigation(true);
    begin();
    QQuickItem *device = control("positionDevice");
    QTRY_VERIFY(device->hasActiveFocus());
    device->setProperty("currentIndex", 2);
    QMetaObject::invokeMethod(device, "activated", Q_ARG(int, 2));
    QTest::qWait(50);
    const QStringList chain = tabChain(m_kit->window(), false, 80);
    const QStringList order{"positionMode", "positionXAxis", "positionYAxis", "bindPositionRecenter",
                            "applyPositionConfiguration"};
    int last = -1;
    // The names must appear in this order, though not next to each other; a missing name gives -1,
    // which fails the check.
    for (const QString &name : order) {
        const int at = chain.indexOf(name);
        QVERIFY2(at > last, qPrintable(name + " in " + chain.join(", ")));
        last = at;
    }
    QCOMPARE(chain.last(), QStringLiteral("applyPositionConfiguration"));
    QQuickItem *apply = control("applyPositionConfiguration");
    apply->forceActiveFocus(Qt::TabFocusReason);
    QVERIFY(apply->property("keyboardFocusVisible").toBool());

    // A press at the window's top-left corner, outside the dialog, must leave the dialog open.
    QTest::mouseClick(m_kit->window(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QTest::qWait(100);
    QVERIFY(m_dialog->property("visible").toBool());
    QTest::keyClick(m_kit->window(), Qt::Key_Escape);
    QTRY_VERIFY(!m_dialog->property("visible").toBool());
    // Escape must send nothing, so `sent` may be in any of its unset forms.
    QVERIFY(m_model->property("sent").isNull() || !m_model->property("sent").isValid()
            || plain(m_model->property("sent")).isNull());
}

// A setup the dialog cannot have written (numbers that are none, a device listed twice): it opens
// without errors, its sliders hold numbers, and "Apply" sends no NaN or infinity.
void tst_PositionSettingsDialog::damagedSetup()
{
    QVariantList devices = plain(m_model->property("devices")).toList();
    // A duplicated entry and a setup full of NaN and infinities check how the dialog deals with
    // values it could not have written.
    devices.append(devices.at(1)); // "d:2" twice
    m_model->setProperty("devices", devices);
    m_model->setProperty("positionConfiguration",
                         QVariantMap{{"group", QVariantMap{{"group", "p1"}, {"recenter", "p1-recenter"}}},
                                     {"deviceId", "d:2"}, {"sourceName", "Pad"}, {"mode", qQNaN()},
                                     {"xIndex", qQNaN()}, {"yIndex", qInf()}, {"sensitivityX", qQNaN()},
                                     {"sensitivityY", -qInf()}, {"speedX", qInf()}, {"speedY", qQNaN()},
                                     {"deadzone", qQNaN()}, {"exponent", qQNaN()}});
    begin();
    // The duplicate must still resolve to d:2, and a NaN mode must fall back to 2, the same mode
    // shown when there is no setup.
    QCOMPARE(m_dialog->property("sourceId").toString(), QStringLiteral("d:2"));
    QCOMPARE(m_dialog->property("positionMode").toInt(), 2);
    for (const char *name : {"positionResponse", "positionDeadzone"})
        QVERIFY2(qIsFinite(control(QString::fromLatin1(name))->property("value").toDouble()), name);
    QQuickItem *apply = control("applyPositionConfiguration");
    QTRY_VERIFY(apply->isEnabled());
    QMetaObject::invokeMethod(apply, "clicked");
    QTRY_VERIFY(!m_dialog->property("visible").toBool());
    QString where;
    QVERIFY2(allFinite(plain(m_model->property("sent")), &where), qPrintable(where));
    const QVariantMap sent = plain(m_model->property("sent")).toMap();
    // The NaN and infinite axis indexes must be sent as the first two axes, 0 and 1.
    QCOMPARE(sent.value("xIndex").toInt(), 0);
    QCOMPARE(sent.value("yIndex").toInt(), 1);
}

QTEST_MAIN(tst_PositionSettingsDialog)
#include "tst_positionsettingsdialog.moc"
